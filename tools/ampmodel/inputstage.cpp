// Runs a mono file of raw 32-bit floats through the amplifier channel's input
// stage (the plug-in's own AmpInputStage) and writes the result the same way,
// so the amplifier models are trained on exactly what the channel feeds them.
//
// inputstage [--rate 48000] input.f32 output.f32

#include "../../dsp/AmpInputStage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
[[noreturn]] void fail (const std::string& message)
{
    std::fprintf (stderr, "inputstage: %s\n", message.c_str());
    std::exit (1);
}
} // namespace

int main (int argc, char** argv)
{
    double rate = 48000.0;
    std::string inPath, outPath;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rate" && i + 1 < argc)
            rate = std::atof (argv[++i]);
        else if (inPath.empty())
            inPath = arg;
        else if (outPath.empty())
            outPath = arg;
        else
            fail ("unexpected argument " + arg);
    }
    if (inPath.empty() || outPath.empty() || !(rate > 0.0))
        fail ("usage: inputstage [--rate hz] input.f32 output.f32");

    std::ifstream in (inPath, std::ios::binary | std::ios::ate);
    if (! in)
        fail ("cannot read " + inPath);
    std::vector<float> samples (static_cast<size_t> (in.tellg()) / sizeof (float));
    in.seekg (0);
    in.read (reinterpret_cast<char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));

    AmpInputStage stage;
    stage.prepare (rate);
    stage.reset();

    // Blocks of a typical host size; the stage keeps its state between them.
    constexpr size_t blockSize = 512;
    for (size_t pos = 0; pos < samples.size(); pos += blockSize)
        stage.process (samples.data() + pos, static_cast<int> (std::min (blockSize, samples.size() - pos)));

    std::ofstream out (outPath, std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (float)));
    if (! out)
        fail ("cannot write " + outPath);
    return 0;
}
