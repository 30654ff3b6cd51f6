// Runs a mono file of raw 32-bit floats through one amplifier channel as the
// plug-in runs it (the plug-in's own AmpChannel: input stage, model at a fixed
// gain, 30 Hz high-pass, start-up mute and fade) and writes the result the
// same way. The evaluation measures the shipped path with it.
//
// ampchannel --model MODEL.json --gain G [--rate 48000] [--block 512] input.f32 output.f32

#include "../../dsp/AmpChannel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "ampchannel: %s\n", message.c_str());
    std::exit (1);
}
} // namespace

int main (int argc, char** argv)
{
    double rate = 48000.0;
    float gain = 0.0f;
    size_t blockSize = 512;
    std::string modelPath, inPath, outPath;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rate" && i + 1 < argc)
            rate = std::atof (argv[++i]);
        else if (arg == "--gain" && i + 1 < argc)
            gain = static_cast<float> (std::atof (argv[++i]));
        else if (arg == "--block" && i + 1 < argc)
            blockSize = static_cast<size_t> (std::max (1, std::atoi (argv[++i])));
        else if (arg == "--model" && i + 1 < argc)
            modelPath = argv[++i];
        else if (inPath.empty())
            inPath = arg;
        else if (outPath.empty())
            outPath = arg;
        else
            fail ("unexpected argument " + arg);
    }
    if (modelPath.empty() || inPath.empty() || outPath.empty() || !(rate > 0.0))
        fail ("usage: ampchannel --model model.json --gain g [--rate hz] [--block n] input.f32 output.f32");

    std::ifstream modelFile (modelPath);
    if (! modelFile)
        fail ("cannot read " + modelPath);
    const std::string modelText ((std::istreambuf_iterator<char> (modelFile)), std::istreambuf_iterator<char>());

    std::ifstream in (inPath, std::ios::binary | std::ios::ate);
    if (! in)
        fail ("cannot read " + inPath);
    std::vector<float> samples (static_cast<size_t> (in.tellg()) / sizeof (float));
    in.seekg (0);
    in.read (reinterpret_cast<char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));

    AmpChannel channel;
    channel.prepare (rate);
    channel.loadModel (modelText.data(), modelText.size());
    channel.setGain (gain);
    channel.reset (true);

    for (size_t pos = 0; pos < samples.size(); pos += blockSize)
        channel.process (samples.data() + pos, static_cast<int> (std::min (blockSize, samples.size() - pos)));

    std::ofstream out (outPath, std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    if (! out)
        fail ("cannot write " + outPath);
    return 0;
}
