#include "support/ScopedPrivateHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test process runs with a fresh, empty home folder, so the program's data
// folders (under Documents) and settings never touch the real user's files.
int main (int argc, char** argv)
{
    const test::ScopedPrivateHome home ("veska-test-home");
    if (! home.isValid())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
