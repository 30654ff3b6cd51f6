#pragma once

#include <juce_core/juce_core.h>

#include "processor/StageModeController.h"

namespace test
{
/** Gives the processors made while alive the OSC port given (0 leaves OSC off, as the
    test program does otherwise) and a short retry interval. */
struct ScopedOscPort
{
    explicit ScopedOscPort (int port, int retryIntervalMs = 50)
    {
        StageModeController::oscPort = port;
        StageModeController::retryIntervalMs = retryIntervalMs;
    }

    ~ScopedOscPort()
    {
        StageModeController::oscPort = 0;
        StageModeController::retryIntervalMs = 3000;
    }
};

/** The OSC port the program ships with, as it stood before the test program turned OSC off. */
extern const int shippedOscPort;

/** A UDP port that nobody held a moment ago (one the system hands out), for tests that
    must not compete with other programs for the real OSC port. */
inline int findFreeUdpPort()
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    return probe.bindToPort (0) ? probe.getBoundPort() : 0;
}

/** Sends datagrams to 127.0.0.1:port from one socket, so they arrive in order. */
struct UdpSender
{
    explicit UdpSender (int portToSendTo) : port (portToSendTo) {}

    bool send (const void* data, size_t size) { return socket.write ("127.0.0.1", port, data, (int) size) == (int) size; }
    bool send (const juce::MemoryBlock& block) { return send (block.getData(), block.getSize()); }

    int port;
    juce::DatagramSocket socket { false };
};
} // namespace test
