#include "OscDatagramReceiver.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace
{
/** Larger than any UDP datagram over IPv4, so none is ever cut short. */
constexpr int maxDatagramSize = 65536;

/** Walks through OSC's 4-byte-aligned items of one datagram; no step reads outside it. */
class OscCursor
{
public:
    OscCursor (const juce::uint8* datagram, size_t datagramSize) noexcept : bytes (datagram), size (datagramSize) {}

    bool atEnd() const noexcept { return position == size; }
    size_t getPosition() const noexcept { return position; }

    /** The byte at the cursor, or 0 at the end. */
    juce::uint8 peek() const noexcept { return atEnd() ? 0 : bytes[position]; }

    /** Skips count bytes and the zero bytes that pad them to a multiple of 4. */
    bool skipPadded (size_t count) noexcept
    {
        if (count > size - position)
            return false;

        const auto padded = (count + 3) & ~(size_t) 3;
        if (padded > size - position)
            return false;

        for (auto i = position + count; i < position + padded; ++i)
            if (bytes[i] != 0)
                return false;

        position += padded;
        return true;
    }

    /** Skips a NUL-terminated string with its padding; length receives its length
        without the NUL. */
    bool skipString (size_t& length) noexcept
    {
        const auto* start = bytes + position;
        const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, size - position));
        if (end == nullptr)
            return false;

        length = (size_t) (end - start);
        return skipPadded (length + 1);
    }

    /** Skips a blob: a big-endian int32 size, that many bytes, padding. */
    bool skipBlob() noexcept
    {
        if (size - position < 4)
            return false;

        const auto blobSize = (juce::int32) juce::ByteOrder::bigEndianInt (bytes + position);
        position += 4;
        return blobSize >= 0 && skipPadded ((size_t) blobSize);
    }

private:
    const juce::uint8* bytes;
    size_t size;
    size_t position = 0;
};

bool isAddressCharacter (juce::uint8 c) noexcept
{
    return c > ' ' && c < 0x7f;
}

/** Skips the data of one argument of the given type tag. Unknown tags fail: their size
    cannot be known. arrayDepth follows the '[' … ']' brackets. */
bool skipArgument (OscCursor& cursor, juce::uint8 type, int& arrayDepth) noexcept
{
    size_t length = 0;

    switch (type)
    {
        case 'i': case 'f': case 'c': case 'r': case 'm':
            return cursor.skipPadded (4);
        case 'h': case 't': case 'd':
            return cursor.skipPadded (8);
        case 's': case 'S':
            return cursor.skipString (length);
        case 'b':
            return cursor.skipBlob();
        case 'T': case 'F': case 'N': case 'I':
            return true;
        case '[':
            ++arrayDepth;
            return true;
        case ']':
            return --arrayDepth >= 0;
        default:
            return false;
    }
}
} // namespace

OscDatagramReceiver::OscDatagramReceiver (AddressCallback callback)
    : juce::Thread ("VESKA OSC receiver"), onAddress (std::move (callback))
{
}

OscDatagramReceiver::~OscDatagramReceiver()
{
    disconnect();
}

bool OscDatagramReceiver::connect (int port)
{
    disconnect();

    if (port <= 0 || port > 65535)
        return false;

    // The framework's sockets allow address reuse, with which a second program on Linux
    // would take the port over silently. Without it the first owner keeps the port.
    auto candidate = std::make_unique<juce::DatagramSocket> (false);
    candidate->setEnablePortReuse (false);

    if (! candidate->bindToPort (port))
        return false;

    socket = std::move (candidate);

    if (! startThread())
    {
        socket.reset();
        return false;
    }

    return true;
}

void OscDatagramReceiver::disconnect()
{
    if (socket == nullptr)
        return;

    signalThreadShouldExit();

    // Shutting the socket down wakes the thread wherever it waits, at once. The handle
    // stays open (and valid) until the thread has gone, so it never waits on a closed one.
    ::shutdown (socket->getRawSocketHandle(), SHUT_RDWR);
    waitForThreadToExit (-1);
    socket.reset();

    cancelPendingUpdate();
    const juce::ScopedLock lock (pendingLock);
    pendingAddresses.clear();
}

void OscDatagramReceiver::run()
{
    juce::HeapBlock<juce::uint8> buffer (maxDatagramSize);

    while (! threadShouldExit())
    {
        if (socket->waitUntilReady (true, -1) != 1 || threadShouldExit())
            continue;

        const int bytesRead = socket->read (buffer.get(), maxDatagramSize, false);
        if (bytesRead <= 0)
            continue;

        const auto address = readMessageAddress (buffer.get(), (size_t) bytesRead);
        if (address.isNotEmpty())
            addPendingAddress (address);
    }
}

void OscDatagramReceiver::addPendingAddress (const juce::String& address)
{
    {
        const juce::ScopedLock lock (pendingLock);
        if (pendingAddresses.size() >= maxPendingAddresses)
            return;

        pendingAddresses.add (address);
    }

    triggerAsyncUpdate();
}

void OscDatagramReceiver::handleAsyncUpdate()
{
    juce::StringArray addresses;
    {
        const juce::ScopedLock lock (pendingLock);
        addresses.swapWith (pendingAddresses);
    }

    for (const auto& address : addresses)
        onAddress (address);
}

juce::String OscDatagramReceiver::readMessageAddress (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (bytes == nullptr || size < 4 || size % 4 != 0 || bytes[0] != '/')
        return {};

    OscCursor cursor (bytes, size);
    size_t addressLength = 0;

    if (! cursor.skipString (addressLength) || ! std::all_of (bytes, bytes + addressLength, isAddressCharacter))
        return {};

    // Plain ASCII, checked above.
    const juce::String address (reinterpret_cast<const char*> (bytes), addressLength);

    // Without a type-tag string a message has no arguments.
    if (cursor.atEnd())
        return address;

    const auto typesStart = cursor.getPosition();
    size_t typesLength = 0;

    if (cursor.peek() != ',' || ! cursor.skipString (typesLength))
        return {};

    int arrayDepth = 0;
    for (auto i = typesStart + 1; i < typesStart + typesLength; ++i)
        if (! skipArgument (cursor, bytes[i], arrayDepth))
            return {};

    if (arrayDepth != 0 || ! cursor.atEnd())
        return {};

    return address;
}
