#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace test
{
/** Makes the framework treat this process as the standalone program while alive. */
class ScopedStandaloneMode final
{
public:
    ScopedStandaloneMode() : previous (juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    }

    ~ScopedStandaloneMode() { juce::JUCEApplicationBase::createInstance = previous; }

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};
} // namespace test
