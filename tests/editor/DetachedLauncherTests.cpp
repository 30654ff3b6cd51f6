#include <gtest/gtest.h>

#include "editor/DetachedLauncher.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** The processes whose parent is this one, running or defunct, as "pid state" lines. */
juce::StringArray childrenOfThisProcess()
{
    juce::StringArray children;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // After the command's closing parenthesis: state, parent id, ...
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2 && fields[1].getIntValue() == (int) getpid())
            children.add (entry.getFile().getFileName() + " " + fields[0]);
    }
    return children;
}
} // namespace

TEST (DetachedLauncher, runsTheScriptWithItsArgumentsVerbatimAndLeavesNoChildToReap)
{
    const juce::TemporaryFile output;
    const auto file = output.getFile();
    const juce::String argument ("it's \"quoted\" $HOME `id` \\ ; | * end");

    // Written aside and moved into place, so the file appears whole.
    ASSERT_TRUE (DetachedLauncher::runShellScript ("printf '%s' \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"",
                                                   { argument, file.getFullPathName() }));
    EXPECT_EQ (childrenOfThisProcess(), juce::StringArray()) << "the started program is nobody's child here";

    for (int i = 0; i < 2000 && ! file.existsAsFile(); ++i)
        juce::Thread::sleep (5);
    ASSERT_TRUE (file.existsAsFile()) << "the script did not run";
    EXPECT_EQ (file.loadFileAsString(), argument);
}

TEST (DetachedLauncher, closesDescriptorsOneByOneWhereTheKernelCannotCloseThemAtOnce)
{
    // Far above anything this process holds, so closing them touches nothing else.
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    constexpr int below = 900, first = 901, last = 903;
    for (const auto descriptor : { below, first, first + 1, last })
        ASSERT_EQ (dup2 (pipeEnds[0], descriptor), descriptor);

    DetachedLauncher::closeEachDescriptor (first, last + 1);

    const auto isOpen = [] (int descriptor) { return fcntl (descriptor, F_GETFD) != -1; };
    EXPECT_TRUE (isOpen (below));
    for (auto descriptor = first; descriptor <= last; ++descriptor)
        EXPECT_FALSE (isOpen (descriptor)) << descriptor;

    for (const auto descriptor : { below, pipeEnds[0], pipeEnds[1] })
        close (descriptor);
}
