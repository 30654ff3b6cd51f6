#pragma once

#include <juce_core/juce_core.h>

namespace test
{
/** The X error handler of a host whose handler ends the program at any error, as GTK's
    does: set for the process while it lives, the handler set before comes back at the end.
    Here a call fails the test rather than ending it: the handler counts the errors and
    keeps the first one's description. Message thread. */
class HostXErrorHandler final
{
public:
    HostXErrorHandler();
    ~HostXErrorHandler();

    /** How many X errors have reached the handler. */
    int errors() const noexcept;

    /** What the first error was: its code, the request and the resource it named. */
    juce::String firstError() const;

private:
    void* previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HostXErrorHandler)
};
} // namespace test
