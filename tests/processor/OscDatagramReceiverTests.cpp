/*
 * Tests the OSC receiver at two levels: its static address reader, which returns the address of a
 * single well-formed message and an empty string for anything else, and a live processor on a UDP
 * port that must ignore thousands of broken or unregistered datagrams yet still act on valid ones.
 * OscWriter builds datagrams, and bundleOf wraps them in a bundle. makeSeed builds a valid message
 * and records where its parts lie, and withCertainDefect uses those offsets to break it in exactly
 * one way. ActionCounter listens to the processor so the network test can count parameter and
 * scene changes, and a probe every 50 datagrams lets it wait until the receiver has handled
 * everything sent before.
 */
#include "support/ByteMutations.h"
#include "support/MessagePump.h"
#include "support/OscTestPort.h"
#include "support/ProcessorFixture.h"
#include "support/StageModeFiles.h"
#include "processor/OscDatagramReceiver.h"
#include "processor/StageModeDocument.h"

namespace
{
/** Builds OSC datagrams item by item, each padded with zeros to 4 bytes. */
struct OscWriter
{
    OscWriter& padded (const void* data, size_t size)
    {
        // The padding is worked out from the size of the whole block, so items stay aligned only
        // because each one starts on a 4-byte boundary.
        block.append (data, size);
        const char zeros[4] {};
        // (4 - size % 4) % 4 adds 3 zeros to a block of 13 bytes, giving 16, and none to a block
        // of 16.
        block.append (zeros, (4 - block.getSize() % 4) % 4);
        return *this;
    }

    // The +1 keeps the terminating NUL, so "/ab" takes exactly 4 bytes and "/abc" takes 5 bytes
    // plus 3 of padding.
    OscWriter& string (const char* text) { return padded (text, std::strlen (text) + 1); }

    OscWriter& int32 (juce::uint32 value)
    {
        // OSC integers are big-endian, so the bytes are swapped only on little-endian hosts.
        const auto bigEndian = juce::ByteOrder::swapIfLittleEndian (value);
        block.append (&bigEndian, 4);
        return *this;
    }

    OscWriter& float32 (float value)
    {
        juce::uint32 bits;
        // memcpy takes the float's bit pattern without breaking aliasing rules, and int32 then
        // writes it big-endian like any integer.
        std::memcpy (&bits, &value, 4);
        return int32 (bits);
    }

    OscWriter& blob (const char* data, juce::uint32 size)
    {
        // The size field is written as given and is not checked against the data, so callers can
        // also declare sizes the data does not match.
        int32 (size);
        return padded (data, size);
    }

    // Appends with no padding and no NUL, which is how tests build misaligned or unterminated
    // content.
    OscWriter& raw (const juce::MemoryBlock& bytes)
    {
        block.append (bytes.getData(), bytes.getSize());
        return *this;
    }

    juce::MemoryBlock block;
};

juce::MemoryBlock bundleOf (std::initializer_list<juce::MemoryBlock> elements)
{
    OscWriter bundle;
    // "#bundle" fills 8 bytes with its NUL, and the two integers form the 8-byte time tag, so the
    // first element's size field starts at byte 16.
    bundle.string ("#bundle").int32 (0).int32 (1);
    for (const auto& element : elements)
        bundle.int32 ((juce::uint32) element.getSize()).raw (element);
    return bundle.block;
}

// Takes an explicit size so that embedded NULs are kept and no terminating NUL is added.
juce::MemoryBlock bytesOf (const char* text, size_t size)
{
    return { text, size };
}

/** One datagram of 80 bytes that crashed the framework's own OSC parser: an address of
    '/' followed by bytes that are not UTF-8. */
juce::MemoryBlock frameworkCrashingDatagram()
{
    juce::MemoryBlock block;
    block.loadFromHexString ("2f9b8e94ad50547c75496444e11f93ae7969627e599728faad576177bf629e91f9b3d2bfcff4cb20"
                             "23229529c63d59ea60823253b619d03a07ca05b016af741d4265e34f9e872b298c4d6e9ab13aea00");
    return block;
}

/** A valid message to a registered address, with where its parts lie. */
struct Seed
{
    juce::MemoryBlock block;
    size_t addressLength = 0;
    // Zero can mark "absent" because the address always starts at offset 0, so no tag string can
    // lie there.
    size_t typesAt = 0;       // 0: no type-tag string
    size_t typesLength = 0;   // with the ','
    size_t blobSizeAt = 0;    // 0: no blob
};

Seed makeSeed (const char* address, const char* types = nullptr)
{
    Seed seed;
    OscWriter writer;
    writer.string (address);
    seed.addressLength = std::strlen (address);

    if (types != nullptr)
    {
        seed.typesAt = writer.block.getSize();
        seed.typesLength = std::strlen (types);
        writer.string (types);

        // Starts after the ','. Tags with no data (such as '[', ']', 'T') write nothing, and 'h'
        // and 'd' write 8 bytes each.
        for (const char* type = types + 1; *type != 0; ++type)
        {
            switch (*type)
            {
                case 'i': writer.int32 (1); break;
                case 'f': writer.float32 (1.0f); break;
                case 's': writer.string ("hello"); break;
                case 'h': case 'd': writer.int32 (0).int32 (2); break;
                case 'b':
                    // Records the offset of the blob's size field before blob() writes it, so that
                    // case 6 of withCertainDefect can overwrite it.
                    seed.blobSizeAt = writer.block.getSize();
                    writer.blob ("\x01\x02\x03\x04\x05", 5);
                    break;
                default: break;
            }
        }
    }

    seed.block = writer.block;
    return seed;
}

/** The seed with one defect that makes it malformed for certain, whatever else it holds. */
juce::MemoryBlock withCertainDefect (const Seed& seed, juce::Random& random)
{
    auto block = seed.block;
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // The address takes addressLength + 1 bytes with its NUL, and the zeros after that number 3 -
    // addressLength % 4: 3 for "/VESKA/delay" (12 characters) and 2 for "/VESKA/slot_1" (13).
    const auto paddingBytes = 3 - seed.addressLength % 4;
    const char* const unknownTypes = "aegjklnopquvwxyzABCDEGHJKLMOPQRUVWXYZ0!";

    switch (random.nextInt (7))
    {
        case 0: // a control character, a space or a byte that is not ASCII in the address
        {
            // There are 0x81 choices: a pick below 0x20 becomes 1..0x1f (never 0, which would only
            // end the address early), and any other pick becomes 0x7f..0xff.
            const int pick = random.nextInt (0x20 + 0x81);
            // The index runs from 1 to addressLength - 1, so the leading '/' survives and the only
            // defect is the character.
            bytes[1 + random.nextInt ((int) seed.addressLength - 1)] = (juce::uint8) (pick < 0x20 ? pick + 1 : pick - 0x20 + 0x7f);
            break;
        }

        case 1: // a length that is not a multiple of 4, or a cut inside the address
        {
            // The cut is always shorter than the block, and a length of 0 gives an empty datagram.
            auto length = (size_t) random.nextInt ((int) block.getSize());
            // A cut that falls on a 4-byte boundary after the address could leave a shorter but
            // well-formed message, so it is made one byte shorter. For example, a cut at 16 of 20
            // bytes with a 12-character address becomes 15.
            if (length % 4 == 0 && length > seed.addressLength)
                --length;
            block.setSize (length);
            break;
        }

        case 2: // a padding byte that is not zero
            // Offset addressLength + 1 is the first padding byte after the NUL, and the value
            // written is 1..255, so it is never zero.
            bytes[seed.addressLength + 1 + (size_t) random.nextInt ((int) paddingBytes)] = (juce::uint8) (random.nextInt (255) + 1);
            break;

        case 3: // bytes behind the last argument
        {
            juce::uint8 tail[4];
            random.fillBitsRandomly (tail, 4);
            // For a seed with no type-tag string, trailing bytes that began with ',' could be read
            // as a tag string rather than as surplus bytes.
            tail[0] = tail[0] == ',' ? '.' : tail[0];
            block.append (tail, 4);
            break;
        }

        case 4: // an unknown type tag
            // Only a tag after the ',' is replaced. A seed with no tags falls through to case 5
            // instead.
            if (seed.typesLength > 1)
            {
                bytes[seed.typesAt + 1 + (size_t) random.nextInt ((int) seed.typesLength - 1)] =
                    (juce::uint8) unknownTypes[random.nextInt ((int) std::strlen (unknownTypes))];
                break;
            }
            [[fallthrough]];

        case 5: // no NUL anywhere
            // Every zero is replaced, including the NULs of strings, the padding and zero bytes
            // inside arguments, so no string can end.
            for (size_t i = 0; i < block.getSize(); ++i)
                if (bytes[i] == 0)
                    bytes[i] = (juce::uint8) (random.nextInt (255) + 1);
            break;

        default: // a blob larger than the datagram, or a bundle of any element size
        {
            // The sizes are written big-endian. Even 64 is more than the ",b" seed holds (36 bytes
            // in all), so every choice overruns the datagram.
            const juce::uint32 absurdSizes[] { 0xffffffffu, 0x7fffffffu, 0x80000000u, 64u };
            const auto absurd = juce::ByteOrder::swapIfLittleEndian (absurdSizes[random.nextInt (4)]);

            if (seed.blobSizeAt != 0 && random.nextBool())
            {
                // Overwrites the declared blob size at the recorded offset.
                std::memcpy (bytes + seed.blobSizeAt, &absurd, 4);
                break;
            }

            // The reader rejects every bundle, so the wrapping alone makes the datagram malformed.
            // Overwriting the element size at byte 16 varies only how it is broken.
            block = bundleOf ({ block });
            if (random.nextBool())
                std::memcpy (static_cast<char*> (block.getData()) + 16, &absurd, 4);
            break;
        }
    }

    return block;
}

/** Counts what remote actions change: parameters, and the scene or slot. */
struct ActionCounter final : juce::AudioProcessorListener, QoPluginAudioProcessor::StageModeListener
{
    // The network test expects this count to stay at zero: no datagram it sends may change a
    // parameter.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Each probe should raise this count by exactly one, which is how the test knows all earlier
    // datagrams were handled.
    void stageModeChanged() override { ++stageModeChanges; }

    int parameterChanges = 0;
    int stageModeChanges = 0;
};
} // namespace

TEST (OscDatagramReceiver, onlyAWellFormedMessageGivesItsAddress)
{
    // A lambda, so each case starts from a fresh writer. The address fills 16 bytes, NUL and
    // padding included.
    const auto delay = [] { return OscWriter().string ("/VESKA/delay"); };

    struct Case
    {
        const char* what;
        juce::MemoryBlock datagram;
        const char* address;
    };

    // The cases that give an address come first. Every case after the wildcard pattern must give
    // an empty string.
    const Case cases[] {
        { "no type-tag string", delay().block, "/VESKA/delay" },
        { "no arguments", delay().string (",").block, "/VESKA/delay" },
        { "a float", delay().string (",f").float32 (1.0f).block, "/VESKA/delay" },
        { "every type with a known size",
          delay().string (",ifsbhtdScrmTFNI[i]").int32 (1).float32 (0.5f).string ("s").blob ("xyz", 3)
              .int32 (0).int32 (1).int32 (0).int32 (2).int32 (0).int32 (3).string ("S").int32 (4).int32 (5).int32 (6).int32 (7).block,
          "/VESKA/delay" },
        { "any bytes inside a string argument", delay().string (",s").string ("\xff\xfe").block, "/VESKA/delay" },
        { "a pattern with wildcards (it matches nothing later)", OscWriter().string ("/VESKA/*").block, "/VESKA/*" },

        { "the datagram that crashed the framework's parser", frameworkCrashingDatagram(), "" },
        { "a bundle, even of a valid message", bundleOf ({ delay().string (",f").float32 (1.0f).block }), "" },
        { "an empty datagram", {}, "" },
        { "an address without '/'", OscWriter().string ("VESKA/delay").block, "" },
        { "a space in the address", OscWriter().string ("/VESKA/de lay").block, "" },
        { "UTF-8 in the address", OscWriter().string ("/VESKA/d\xc3\xa9lay").block, "" },
        { "a control character in the address", OscWriter().string ("/VESKA/\x01").block, "" },
        { "no NUL", bytesOf ("/VESKA/delay", 12), "" },
        { "padding that is not zero", bytesOf ("/VESKA/delay\0x\0\0", 16), "" },
        { "a length that is not a multiple of 4", bytesOf ("/ab\0\0", 5), "" },
        { "types without ','", delay().string ("f").float32 (1.0f).block, "" },
        { "a type-tag string without NUL", delay().raw (bytesOf (",fff", 4)).block, "" },
        { "an unknown type", delay().string (",x").int32 (0).block, "" },
        { "a missing argument", delay().string (",ff").float32 (1.0f).block, "" },
        { "bytes behind the arguments", delay().string (",f").float32 (1.0f).int32 (0).block, "" },
        { "a blob larger than the datagram", delay().string (",b").int32 (1000).int32 (0).block, "" },
        { "a negative blob size", delay().string (",b").int32 (0xfffffffcu).block, "" },
        { "a string argument without NUL", delay().string (",s").raw (bytesOf ("abcd", 4)).block, "" },
        { "an array left open", delay().string (",[i").int32 (1).block, "" },
        { "an array closed twice", delay().string (",]").block, "" },
    };

    // An empty string is how the reader reports a rejected datagram.
    for (const auto& c : cases)
        EXPECT_EQ (OscDatagramReceiver::readMessageAddress (c.datagram.getData(), c.datagram.getSize()), juce::String (c.address))
            << c.what;
}

TEST (OscDatagramReceiver, malformedDatagramsFromTheNetworkRunNothingAndTheNextValidMessageWorks)
{
    const int oscPort = test::findFreeUdpPort();
    ASSERT_GT (oscPort, 0);
    test::freshDataFolder (test::defaultStageModeText());
    test::ScopedOscPort port (oscPort);
    QoPluginAudioProcessor processor;
    // Everything starts switched off, so the final valid message can prove that it switched the
    // delay on.
    test::switchEverythingOff (processor);
    ASSERT_TRUE (processor.isOscConnected());
    test::pumpMessages (300);

    ActionCounter counter;
    processor.addListener (&counter);
    processor.addStageModeListener (&counter);
    // Recorded so the test can show that no damaged "/VESKA/tap_tempo" seed ever registered a tap.
    const auto tapTime = processor.delay.lastTapTime;

    // Valid messages to registered addresses, each sent only with a defect that makes it
    // malformed; and messages (alone or in bundles) to addresses that are not registered,
    // damaged in any way. Every 50 datagrams a probe (next scene) shows that all before
    // it were read and that the receiver still runs.
    const Seed registered[] { makeSeed ("/VESKA/delay"), makeSeed ("/VESKA/delay", ",f"), makeSeed ("/VESKA/slot_1", ",is"),
                              makeSeed ("/VESKA/tap_tempo", ",b"), makeSeed ("/VESKA/reverb", ",[hd]TFNI") };
    // These are the registered addresses in capitals, plus nested bundles of registered messages.
    // None may act, however its bytes are mutated.
    const juce::MemoryBlock unregistered[] {
        makeSeed ("/VESKA/DELAY", ",f").block,
        makeSeed ("/VESKA/SLOT_1", ",isbh").block,
        makeSeed ("/VESKA/NEXT_SCENE").block,
        bundleOf ({ registered[1].block, bundleOf ({ registered[2].block, registered[3].block }) }),
    };

    test::UdpSender sender (oscPort);
    // A message with no type-tag string. Each one moves the processor one scene forward.
    const auto probe = OscWriter().string ("/VESKA/next_scene").block;
    int probes = 0;

    ASSERT_TRUE (sender.send (frameworkCrashingDatagram()));
    // A fixed seed makes every run send the same datagrams.
    juce::Random random (20261213);

    for (int round = 0; round < 3000; ++round)
    {
        // Even rounds send a registered seed with a single defect, and odd rounds send an
        // unregistered message or bundle with random mutations.
        const auto datagram = round % 2 == 0 ? withCertainDefect (registered[random.nextInt (5)], random)
                                             : test::mutateBytes (unregistered[random.nextInt (4)], random);
        ASSERT_TRUE (sender.send (datagram)) << "round " << round;

        // 3000 rounds with a probe every 50 send 60 probes.
        if (round % 50 == 49)
        {
            ASSERT_TRUE (sender.send (probe));
            ++probes;
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return counter.stageModeChanges == probes; })) << "round " << round;
        }
    }

    test::pumpMessages (50);
    EXPECT_EQ (counter.stageModeChanges, probes);
    // The scene index advances by one per probe and wraps at numScenes.
    EXPECT_EQ (processor.currentSceneIndex, probes % StageModeDocument::numScenes);
    EXPECT_EQ (counter.parameterChanges, 0);
    EXPECT_EQ (processor.delay.lastTapTime, tapTime);

    // registered[1] is "/VESKA/delay" with the float 1.0 and no defect, so it must switch the
    // delay on.
    ASSERT_TRUE (sender.send (registered[1].block));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.parameters.getRawParameterValue ("isDelayOn")->load() == 1.0f; }));

    // The counter is destroyed before the processor, so it must be removed first to keep the
    // processor from calling a destroyed listener.
    processor.removeStageModeListener (&counter);
    processor.removeListener (&counter);
}
