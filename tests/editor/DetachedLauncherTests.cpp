#include <gtest/gtest.h>

#include "editor/DetachedLauncher.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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

// The guide opens in one browser only: a browser that ran, even one a signal ended, is no
// failed start, and the next one would show the guide a second time. Only xdg-open tells
// when it showed nothing: no tool for the address (3), or the tool failed (4).
TEST (DetachedLauncher, triesTheNextViewerOnlyWhenOneCannotBeStartedOrXdgOpenShowedNothing)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto record = folder.getChildFile ("record");

    // Each viewer notes its name and the address it was given, then ends as its name says.
    const auto makeViewer = [&] (const juce::String& name, const juce::String& ending, bool executable = true)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText ("#!/bin/sh\necho \"" + name + " $1\" >> '" + record.getFullPathName() + "'\n" + ending + "\n", false, false, "\n"));
        EXPECT_TRUE (file.setExecutePermission (executable));
        return file.getFullPathName();
    };
    const auto absent = folder.getChildFile ("absent").getFullPathName();
    const auto notExecutable = makeViewer ("notExecutable", "exit 0", false);
    const auto killed = makeViewer ("killed", "kill -TERM $$");
    const auto failing = makeViewer ("failing", "exit 4");
    const auto showing = makeViewer ("showing", "exit 0");
    const auto next = makeViewer ("next", "exit 0");
    const auto xdgNoTool = makeViewer ("noTool/xdg-open", "exit 3");
    const auto xdgToolFailed = makeViewer ("toolFailed/xdg-open", "exit 4");
    const auto xdgNoFile = makeViewer ("noFile/xdg-open", "exit 2");
    const auto xdgShowing = makeViewer ("shown/xdg-open", "exit 0");

    struct Case { const char* what; juce::StringArray viewers; juce::StringArray ran; int status; };
    const Case cases[] = {
        { "one not there", { absent, showing, next }, { "showing" }, 0 },
        { "one not executable", { notExecutable, showing, next }, { "showing" }, 0 },
        { "one a signal ended", { killed, next }, { "killed" }, 128 + SIGTERM },
        { "one that failed", { failing, next }, { "failing" }, 4 },
        { "none that can start", { absent, notExecutable }, {}, 127 },
        { "xdg-open that showed it", { xdgShowing, next }, { "shown/xdg-open" }, 0 },
        { "xdg-open without a tool", { xdgNoTool, next }, { "noTool/xdg-open", "next" }, 0 },
        { "xdg-open whose tool failed", { xdgToolFailed, absent, next }, { "toolFailed/xdg-open", "next" }, 0 },
        { "xdg-open whose tool failed, nothing after it", { xdgToolFailed, absent }, { "toolFailed/xdg-open" }, 4 },
        { "xdg-open that found no file", { xdgNoFile, next }, { "noFile/xdg-open" }, 2 },
    };

    // The started shell becomes this process's child once the one in between ends, so its
    // end (after its last viewer) can be waited for.
    ASSERT_EQ (prctl (PR_SET_CHILD_SUBREAPER, 1), 0);
    const juce::URL url (folder.getChildFile ("guide.html"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        record.deleteFile();
        ASSERT_TRUE (DetachedLauncher::openWithFirstViewer (c.viewers, url));

        int status = 0;
        ASSERT_GT (waitpid (-1, &status, 0), 0);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == c.status) << status;

        juce::StringArray expected;
        for (const auto& name : c.ran)
            expected.add (name + " " + url.toString (true));
        EXPECT_EQ (record.loadFileAsString().trim(), expected.joinIntoString ("\n"));
    }

    prctl (PR_SET_CHILD_SUBREAPER, 0);
    folder.deleteRecursively();
}
