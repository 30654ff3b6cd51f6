// Offline LV2 host: renders a mono file of raw 32-bit floats through one
// plug-in at fixed control settings and writes the plug-in's first audio
// output as raw 32-bit floats. Used to make the training targets of the
// amplifier models; it serves the host features that guitarix's amplifier
// plug-ins ask for (URID map, a worker run synchronously, options with the
// block length), and nothing more.
//
// lv2render --plugin URI [--rate 48000] [--block 256] [--warmup 1.0]
//           [--set symbol=value]... [--time] input.f32 output.f32
//
// --time prints the CPU seconds the render of the input took on this thread (after
// the warm-up, the file reads and writes left out; time spent waiting for a core on
// a busy machine not counted), for comparing the plug-in's speed with VESKA's.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <time.h>

namespace
{
// Gives each distinct URI a number, counting up from 1 in the order first seen, and keeps the URI
// so the number can be turned back into text; one instance serves as the handle of both the map
// and the unmap feature.
struct UridMap
{
    // URI to number, so a URI mapped again gets the number it got the first time.
    std::unordered_map<std::string, LV2_URID> ids;
    // Entry id - 1 holds the URI numbered id; its size is the highest number handed out so far.
    std::vector<std::string> names;

    // For example, mapping the atom Int URI first gives 1 and the atom Float URI next gives 2;
    // mapping Int again finds 1 in ids and leaves names as it is.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<UridMap*>(handle);
        const auto found = self->ids.find(uri);
        if (found != self->ids.end())
            return found->second;
        // The number is read after the push, so it equals the new size: the first URI gets 1, and
        // 0, which LV2 keeps for "no URID", is never handed out.
        self->names.emplace_back(uri);
        const auto id = static_cast<LV2_URID>(self->names.size());
        self->ids.emplace(uri, id);
        return id;
    }

    static const char* unmap(LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        auto* self = static_cast<UridMap*>(handle);
        // Returns null for 0 and for any number not yet handed out.
        return id >= 1 && id <= self->names.size() ? self->names[id - 1].c_str() : nullptr;
    }
};

// Offline rendering has no real-time thread to protect, so scheduled work runs
// at once and its responses are handed back right after the current run().
struct SyncWorker
{
    // Stays null when the plug-in offers no worker interface; schedule then answers with an error,
    // and deliver does nothing.
    const LV2_Worker_Interface* iface = nullptr;
    LV2_Handle instance = nullptr;
    // Responses made while the plug-in runs; deliver hands them back after that run returns.
    std::vector<std::vector<char>> responses;

    // Copies the bytes, so the response outlives the buffer the plug-in passed in.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto* self = static_cast<SyncWorker*>(handle);
        const auto* bytes = static_cast<const char*>(data);
        self->responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    // Runs the work at once, on the thread that is inside run(), with this worker as the respond
    // handle, so any response lands in responses.
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto* self = static_cast<SyncWorker*>(handle);
        if (self->iface == nullptr || self->iface->work == nullptr)
            return LV2_WORKER_ERR_UNKNOWN;
        return self->iface->work(self->instance, &SyncWorker::respond, self, size, data);
    }

    void deliver()
    {
        // Without an interface nothing can have been queued and there is no end_run to call.
        if (iface == nullptr)
            return;
        // Moving the list out first means a work_response that schedules more work queues its
        // responses for the next block instead of growing the list being walked; clear() then
        // leaves the moved-from vector in a known empty state.
        auto pending = std::move(responses);
        responses.clear();
        for (auto& r : pending)
            if (iface->work_response != nullptr)
                iface->work_response(instance, static_cast<uint32_t>(r.size()), r.data());
        // end_run is called after every run, even a run that produced no responses.
        if (iface->end_run != nullptr)
            iface->end_run(instance);
    }
};

// CPU time of the calling thread only, so time the thread spends waiting is not counted; seconds
// and nanoseconds are joined into one double.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1.0e-9 * static_cast<double>(now.tv_nsec);
}

// Prints the message and ends the process with status 1, so callers need no error path after it.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "lv2render: %s\n", message.c_str());
    std::exit(1);
}

// The sample count comes from the file size; trailing bytes that do not make a whole float are
// dropped, so a 10-byte file gives 2 samples.
std::vector<float> readRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<size_t>(in.tellg());
    in.seekg(0);
    std::vector<float> data(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
    return data;
}

// A failed open also leaves the stream bad, so the one check after the write covers both.
void writeRaw(const std::string& path, const std::vector<float>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
    if (!out)
        fail("cannot write " + path);
}
} // namespace

// Parses the options, finds the plug-in with lilv, builds the features it is offered, connects
// every port, runs a silent warm-up, renders the input block by block, frees everything, and
// writes the output only if every sample is finite.
int main(int argc, char** argv)
{
    std::string uri, inPath, outPath;
    double rate = 48000.0;
    int block = 256;
    double warmupSeconds = 1.0;
    bool printTime = false;
    std::map<std::string, float> settings;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes the argument after an option, or fails naming that option when it is the last
        // argument.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--plugin")
            uri = next();
        else if (arg == "--rate")
            rate = std::atof(next().c_str());
        else if (arg == "--block")
            block = std::atoi(next().c_str());
        else if (arg == "--warmup")
            warmupSeconds = std::atof(next().c_str());
        else if (arg == "--time")
            printTime = true;
        else if (arg == "--set")
        {
            const auto s = next();
            const auto eq = s.find('=');
            if (eq == std::string::npos)
                fail("--set wants symbol=value, got " + s);
            // A later --set for the same symbol replaces an earlier one; the value is parsed with
            // atof, so "gain=" or a non-number gives 0.
            settings[s.substr(0, eq)] = static_cast<float>(std::atof(s.c_str() + eq + 1));
        }
        else if (inPath.empty())
            inPath = arg;
        else if (outPath.empty())
            outPath = arg;
        else
            fail("unexpected argument " + arg);
    }
    // A rate that did not parse comes back from atof as 0, so this test turns it away too.
    if (uri.empty() || inPath.empty() || outPath.empty() || block < 1 || rate <= 0.0)
        fail("usage: lv2render --plugin URI [--rate hz] [--block n] [--warmup s] [--set sym=value]... [--time] in.f32 out.f32");

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
    if (plugin == nullptr)
        fail("plug-in not found: " + uri);

    UridMap urids;
    LV2_URID_Map mapData { &urids, &UridMap::map };
    LV2_URID_Unmap unmapData { &urids, &UridMap::unmap };
    SyncWorker worker;
    LV2_Worker_Schedule scheduleData { &worker, &SyncWorker::schedule };

    // The options point at these locals, which outlive the instance because it is freed before
    // main returns.
    const int32_t blockLength = block;
    const float sampleRateF = static_cast<float>(rate);
    const LV2_URID atomInt = UridMap::map(&urids, LV2_ATOM__Int);
    const LV2_URID atomFloat = UridMap::map(&urids, LV2_ATOM__Float);
    // Minimum, maximum and nominal block lengths are all the one block size, matching the
    // fixed-length feature below; the all-zero entry ends the list.
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map(&urids, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof(float), atomFloat, &sampleRateF },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    LV2_Feature mapFeature { LV2_URID__map, &mapData };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmapData };
    LV2_Feature scheduleFeature { LV2_WORKER__schedule, &scheduleData };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options) };
    // These two features carry no data; only their presence in the list is offered.
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature fixedFeature { LV2_BUF_SIZE__fixedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &scheduleFeature, &optionsFeature,
                                      &boundedFeature, &fixedFeature, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, features);
    if (instance == nullptr)
        fail("cannot instantiate " + uri);
    worker.instance = lilv_instance_get_handle(instance);
    // Null when the plug-in has no worker interface, which SyncWorker handles.
    worker.iface = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

    LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
    LilvNode* outputClass = lilv_new_uri(world, LV2_CORE__OutputPort);

    const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
    // One control value per port, indexed by port number; the plug-in keeps the address of each
    // element, so the vector must not be resized after the ports are connected. A port with no
    // default gets NaN here.
    std::vector<float> controls(portCount, 0.0f), mins(portCount), maxs(portCount), defaults(portCount);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
    // The first audio input reads audioIn and the first audio output writes audioOut; any further
    // audio ports all share scratch, so for a two-input plug-in the second input reads whatever an
    // extra output last wrote there.
    std::vector<float> audioIn(static_cast<size_t>(block)), audioOut(static_cast<size_t>(block)), scratch(static_cast<size_t>(block));
    constexpr size_t atomCapacity = 8192;
    // Stored as 64-bit words so the buffer starts on the 8-byte boundary that LV2 atoms need.
    struct AtomBuffer { std::vector<uint64_t> words; bool isOutput; uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); } };
    std::vector<AtomBuffer> atoms;
    atoms.reserve(portCount);
    const LV2_URID sequenceType = UridMap::map(&urids, LV2_ATOM__Sequence);
    const LV2_URID chunkType = UridMap::map(&urids, LV2_ATOM__Chunk);
    bool haveIn = false, haveOut = false;
    // Starts with every --set symbol and loses each one that matches a control input; anything
    // left over names no such input, and the run fails on it.
    std::map<std::string, float> unused = settings;

    for (uint32_t p = 0; p < portCount; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        const bool isInput = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, controlClass))
        {
            // A NaN default, meaning the plug-in gives none, becomes 0.
            controls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
            const auto s = settings.find(symbol);
            // Only inputs take settings, so a symbol naming an output control stays in unused and
            // makes the run fail.
            if (isInput && s != settings.end())
            {
                controls[p] = s->second;
                unused.erase(symbol);
            }
            lilv_instance_connect_port(instance, p, &controls[p]);
        }
        else if (lilv_port_is_a(plugin, port, audioClass))
        {
            if (isInput)
            {
                lilv_instance_connect_port(instance, p, haveIn ? scratch.data() : audioIn.data());
                haveIn = true;
            }
            else
            {
                lilv_instance_connect_port(instance, p, haveOut ? scratch.data() : audioOut.data());
                haveOut = true;
            }
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            // Capacity plus the 16-byte sequence header, in 8-byte words, plus one word: (8192 +
            // 16) / 8 + 1 = 1027 words.
            atoms.push_back({ std::vector<uint64_t>((atomCapacity + sizeof(LV2_Atom_Sequence)) / 8 + 1), lilv_port_is_a(plugin, port, outputClass) });
            lilv_instance_connect_port(instance, p, atoms.back().data());
        }
        else
            lilv_instance_connect_port(instance, p, nullptr); // optional ports only (CV, events): left unconnected
    }
    if (!haveIn || !haveOut)
        fail("the plug-in needs an audio input and an audio output");
    if (!unused.empty())
        fail("no control input named " + unused.begin()->first);

    // Before each run an input sequence is emptied down to its body header, and an output is
    // marked as a Chunk whose size is the room the plug-in may fill.
    auto resetAtoms = [&]() {
        for (auto& a : atoms)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(a.data());
            if (a.isOutput)
            {
                seq->atom.size = atomCapacity;
                seq->atom.type = chunkType;
            }
            else
            {
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = sequenceType;
                seq->body.unit = 0;
                seq->body.pad = 0;
            }
        }
    };

    // The order matters: atoms are reset before the run, and worker responses and end_run come
    // only after it returns.
    auto runBlock = [&](uint32_t frames) {
        resetAtoms();
        lilv_instance_run(instance, frames);
        worker.deliver();
    };

    const std::vector<float> input = readRaw(inPath);
    std::vector<float> output(input.size());
    lilv_instance_activate(instance);

    // Let the plug-in load what its worker fetches and its filters settle.
    const auto warmupBlocks = static_cast<long>(std::ceil(warmupSeconds * rate / block));
    // The warm-up feeds silence; with 1.0 s at 48000 Hz and blocks of 256 that is ceil(187.5) =
    // 188 blocks.
    std::fill(audioIn.begin(), audioIn.end(), 0.0f);
    for (long b = 0; b < warmupBlocks; ++b)
        runBlock(static_cast<uint32_t>(block));

    // Timing starts after the warm-up and stops before the output is written, so only the render
    // loop is measured.
    const double renderStart = threadCpuSeconds();
    for (size_t pos = 0; pos < input.size(); pos += static_cast<size_t>(block))
    {
        const size_t n = std::min(static_cast<size_t>(block), input.size() - pos);
        // Zeroing first pads a short final block with silence: 1000 samples in blocks of 256 end
        // with 232 real samples and 24 zeros, and only those 232 are copied out.
        std::fill(audioIn.begin(), audioIn.end(), 0.0f);
        std::copy(input.begin() + static_cast<long>(pos), input.begin() + static_cast<long>(pos + n), audioIn.begin());
        runBlock(static_cast<uint32_t>(block)); // whole blocks keep the plug-in's fixed block length
        std::copy(audioOut.begin(), audioOut.begin() + static_cast<long>(n), output.begin() + static_cast<long>(pos));
    }
    const double renderTime = threadCpuSeconds() - renderStart;

    // The instance is freed before the world it was built from.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    for (auto* node : { uriNode, audioClass, controlClass, atomClass, inputClass, outputClass })
        lilv_node_free(node);
    lilv_world_free(world);

    // Checked before anything is written, so a non-finite result leaves no output file.
    for (float v : output)
        if (!std::isfinite(v))
            fail("the plug-in produced a non-finite sample");
    writeRaw(outPath, output);
    // Printed only after the output file is written, as the only text on standard output.
    if (printTime)
        std::printf("%.6f\n", renderTime);
    return 0;
}
