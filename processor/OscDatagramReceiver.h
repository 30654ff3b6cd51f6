#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** Listens for OSC messages on a UDP port and hands the address of each well-formed one to
    the message thread.

    Every datagram comes from the network, so none reaches a parser that trusts it: the
    receive thread checks the whole datagram against the OSC message format first and
    drops anything else silently (bundles included; no remote action listens to them).
    Only the address, printable ASCII, leaves the thread; the arguments are checked for
    their sizes and otherwise ignored.

    The port is bound on every local address without address reuse, so a port that is
    taken stays with its owner. Disconnecting wakes the receive thread at once: deleting
    the owner never waits for the network. */
class OscDatagramReceiver final : private juce::Thread,
                                  private juce::AsyncUpdater
{
public:
    /** Called on the message thread with each received message's address, in order. */
    using AddressCallback = std::function<void (const juce::String& address)>;

    explicit OscDatagramReceiver (AddressCallback onAddress);

    /** Disconnects; messages not yet delivered are dropped. */
    ~OscDatagramReceiver() override;

    /** Binds the port (1 … 65535) and starts receiving. Answers false, and stays
        disconnected, when the port cannot be bound (another program holds it). A
        connected receiver is disconnected first. Message thread. */
    bool connect (int port);

    /** Stops receiving and releases the port, without waiting for any datagram or
        timeout. Message thread. */
    void disconnect();

    /** True while the port is bound. */
    bool isConnected() const noexcept { return socket != nullptr; }

    /** The address of a datagram that holds exactly one well-formed OSC message; empty for
        anything else. Well formed: an address that starts with '/' and holds printable
        ASCII without space, NUL-terminated and padded with zeros to 4 bytes; then
        optionally a type-tag string of known types (',' first, padded the same way);
        then exactly the arguments those types announce, each inside the datagram. */
    static juce::String readMessageAddress (const void* data, size_t size);

    /** The most addresses waiting for the message thread; later ones are dropped until
        it catches up. */
    static constexpr int maxPendingAddresses = 64;

private:
    void run() override;
    void handleAsyncUpdate() override;
    void addPendingAddress (const juce::String& address);

    AddressCallback onAddress;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::CriticalSection pendingLock;
    juce::StringArray pendingAddresses;

    JUCE_DECLARE_NON_COPYABLE (OscDatagramReceiver)
};
