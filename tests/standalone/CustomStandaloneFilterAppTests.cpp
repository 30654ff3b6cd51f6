#include "standalone/CustomStandaloneFilterApp.h"
#include "standalone/SettingsFileCheck.h"
#include "disk/Disk.h"
#include "processor/ParameterIds.h"
#include "support/DataFolderFixture.h"
#include "support/FifoGuard.h"
#include "support/HangWatchdog.h"
#include "support/HiddenMarkup.h"
#include "support/MessagePump.h"
#include "support/PrivateMount.h"
#include "support/ProcessorFixture.h"
#include "support/X11FrameWindow.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <poll.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** The application with its parts in reach, a switch for "no display", and a quit that
    is counted instead of ending the message loop. */
struct TestApp final : CustomStandaloneFilterApp
{
    using CustomStandaloneFilterApp::headlessHolder;
    using CustomStandaloneFilterApp::mainWindow;
    using CustomStandaloneFilterApp::settingsOptions;

    juce::StandaloneFilterWindow* createWindow() override
    {
        return hasDisplay ? CustomStandaloneFilterApp::createWindow() : nullptr;
    }

    void quitApplication() override { ++quits; }

    CustomStandaloneFilterWindow& window() const
    {
        return dynamic_cast<CustomStandaloneFilterWindow&> (*mainWindow);
    }

    SettingsFile& settings() { return getUserSettings(); }

    bool hasDisplay = true;
    int quits = 0;
};

juce::File settingsFile()
{
    return juce::File ("~/.config/VESKA/VESKA.settings");
}

std::unique_ptr<juce::XmlElement> readSettingsFile()
{
    return juce::parseXML (settingsFile());
}

juce::String settingsValue (const juce::XmlElement& xml, const juce::String& key)
{
    for (auto* value : xml.getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val");
    return "<absent>";
}

float inputGain (juce::AudioProcessor& processor)
{
    auto& tree = dynamic_cast<QoPluginAudioProcessor&> (processor).parameters;
    return tree.getRawParameterValue (ParameterIds::inputGaindB)->load();
}

/** The standalone program itself (the one the build makes), run in a home folder of its
    own, with its output kept in a log there, on the given X display or the test's own.
    Killed outright if the test leaves it running. */
class RunningProgram final
{
public:
    /** logFolder: where the log is kept; the home folder when none is given. */
    explicit RunningProgram (const juce::File& homeFolder, const juce::String& display = {},
                             const juce::File& logFolder = {})
        : home (homeFolder), logs (logFolder == juce::File() ? homeFolder : logFolder)
    {
        std::vector<std::string> variables;
        for (auto** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp (*variable, "HOME=", 5) != 0 && (display.isEmpty() || std::strncmp (*variable, "DISPLAY=", 8) != 0))
                variables.emplace_back (*variable);
        variables.push_back ("HOME=" + home.getFullPathName().toStdString());
        if (display.isNotEmpty())
            variables.push_back ("DISPLAY=" + display.toStdString());

        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back (variable.data());
        environment.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const auto log = logFile().getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        char program[] = VESKA_STANDALONE_PROGRAM;
        char* arguments[] = { program, nullptr };
        if (posix_spawn (&pid, program, &actions, nullptr, arguments, environment.data()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~RunningProgram()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool isStarted() const noexcept { return pid > 0; }

    /** True once the program handles every signal given (its handlers are installed). */
    bool waitUntilItHandles (std::initializer_list<int> signals, int timeoutMs) const
    {
        return test::pumpMessagesUntil ([&]
        {
            const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
            const auto caught = (juce::uint64) status.fromFirstOccurrenceOf ("SigCgt:", false, false)
                                                     .upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64();
            for (auto signal : signals)
                if ((caught & (1ull << (signal - 1))) == 0)
                    return false;
            return true;
        }, timeoutMs);
    }

    /** The program's exit status once it ended (waitpid's), or empty when it still runs. */
    std::optional<int> waitForExit (int timeoutMs)
    {
        int status = 0;
        bool ended = false;
        test::pumpMessagesUntil ([&] { return ended = ended || waitpid (pid, &status, WNOHANG) == pid; }, timeoutMs);
        if (! ended)
            return std::nullopt;

        pid = 0;
        return status;
    }

    void send (int signal) const { kill (pid, signal); }

    int processId() const noexcept { return (int) pid; }

    /** True once no signal sent to the program waits any more to be taken by one of its
        threads, so that a signal sent next arrives as a signal of its own. */
    bool waitUntilSignalsAreTaken (int timeoutMs) const
    {
        return test::pumpMessagesUntil ([&]
        {
            const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
            return status.fromFirstOccurrenceOf ("ShdPnd:", false, false)
                         .upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64() == 0;
        }, timeoutMs);
    }

    juce::File logFile() const { return logs.getChildFile ("program.log"); }

private:
    juce::File home, logs;
    pid_t pid = 0;
};

/** An X server of the test's own (Xvfb on a display it finds free), which the test can
    stop so that it answers nothing any more, as a hung server does. Ended with the test. */
class PrivateXServer final
{
public:
    PrivateXServer()
    {
        int ready[2];
        if (pipe2 (ready, O_CLOEXEC) != 0)
            return;

        // The server writes its display's number to descriptor 3 once it takes connections.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, ready[1], 3);

        char program[] = "Xvfb";
        char displayFd[] = "-displayfd", three[] = "3", screen[] = "-screen", zero[] = "0", size[] = "1280x1024x24",
             noListen[] = "-nolisten", tcp[] = "tcp";
        char* arguments[] = { program, displayFd, three, screen, zero, size, noListen, tcp, nullptr };
        if (posix_spawnp (&pid, program, &actions, nullptr, arguments, environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);
        close (ready[1]);

        // The number ends with a newline; without one within the bound, no server is there.
        std::string number;
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        for (char c = 0; pid > 0 && c != '\n' && juce::Time::getMillisecondCounter() < end;)
        {
            pollfd readable { ready[0], POLLIN, 0 };
            if (poll (&readable, 1, 100) > 0 && read (ready[0], &c, 1) == 1 && c != '\n')
                number += c;
            else if (readable.revents & POLLHUP)
                break;
        }
        close (ready[0]);

        if (! number.empty())
            display = ":" + juce::String (number);
    }

    ~PrivateXServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGCONT);
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    /** The server's display (":N"), or empty when none could be started. */
    juce::String getDisplay() const { return display; }

    /** Stops the server: whatever asks it something from now on waits for ever. */
    void stop() const { kill (pid, SIGSTOP); }

private:
    pid_t pid = 0;
    juce::String display;
};

juce::File refusedSettingsFile()
{
    return settingsFile().getSiblingFile ("VESKA.settings.refused");
}

/** What is written to stderr while it lives, kept in a file. */
class StderrCapture final
{
public:
    StderrCapture()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        const auto descriptor = open (file.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (descriptor, STDERR_FILENO);
        close (descriptor);
    }

    ~StderrCapture() { restore(); }

    juce::String text()
    {
        restore();
        return file.getFile().loadFileAsString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::cerr.flush();
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        close (saved);
        saved = -1;
    }

    juce::TemporaryFile file;
    int saved = -1;
};

struct StandaloneApplication : ::testing::Test
{
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        settingsFile().deleteFile();
        refusedSettingsFile().deleteFile();
    }

    test::ScopedStandaloneMode standalone;
};
} // namespace

TEST_F (StandaloneApplication, describesItselfAndKeepsItsSettingsUnderDotConfig)
{
    TestApp app;
    EXPECT_EQ (app.getApplicationName(), "VESKA");
    EXPECT_EQ (app.getApplicationVersion(), "1.4.2");
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());

    const auto& options = app.settingsOptions;
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (app.settings().getFile(), home.getChildFile (".config/VESKA/VESKA.settings"));
    EXPECT_FALSE (settingsFile().exists()) << "nothing is written before a value changes";
}

TEST_F (StandaloneApplication, firstStartShowsCentredWindowWithMutedInputAndQuitSavesEverything)
{
    TestApp app;
    app.initialise ("--any --arguments are-ignored");

    ASSERT_NE (app.mainWindow, nullptr);
    EXPECT_EQ (app.headlessHolder, nullptr);
    EXPECT_TRUE (app.mainWindow->isVisible());
    EXPECT_EQ (app.mainWindow->getName(), "VESKA");

    auto* content = app.window().getMainContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->isNotificationShown()) << "the input starts muted";

    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (app.mainWindow->getBounds().getCentreX(), display.getCentreX(), 1);
    EXPECT_NEAR (app.mainWindow->getBounds().getCentreY(), display.getCentreY(), 1);

    auto* processor = app.mainWindow->getAudioProcessor();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    test::setParameter (dynamic_cast<QoPluginAudioProcessor&> (*processor), ParameterIds::inputGaindB, -7.0f);

    app.systemRequestedQuit();
    EXPECT_EQ (app.quits, 1);
    EXPECT_TRUE (app.settings().containsKey ("filterState")) << "the quit request saves the plug-in state";

    const auto savedX = app.mainWindow->getX();
    const auto savedY = app.mainWindow->getY();
    app.shutdown();
    EXPECT_EQ (app.mainWindow, nullptr);

    const auto xml = readSettingsFile();
    ASSERT_NE (xml, nullptr) << "shutdown writes the settings file";
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    EXPECT_EQ (settingsValue (*xml, "windowX"), juce::String (savedX));
    EXPECT_EQ (settingsValue (*xml, "windowY"), juce::String (savedY));
    EXPECT_EQ (settingsValue (*xml, "shouldMuteInput"), "1");
    EXPECT_NE (settingsValue (*xml, "filterState"), "<absent>");
}

TEST_F (StandaloneApplication, secondStartRestoresStatePositionAndUnmutedInput)
{
    {
        TestApp first;
        first.initialise ({});
        auto& window = first.window();
        test::setParameter (dynamic_cast<QoPluginAudioProcessor&> (*window.getAudioProcessor()), ParameterIds::inputGaindB, 5.0f);
        window.getMainContentComponent()->getNotificationArea().unmuteButton.triggerClick();
        test::pumpMessagesUntil ([&] { return ! window.getMainContentComponent()->isNotificationShown(); });

        first.systemRequestedQuit();
        first.shutdown();
    }

    // A position the user left the window at, well inside the display.
    {
        TestApp between;
        between.settings().setValue ("windowX", 40);
        between.settings().setValue ("windowY", 50);
        between.settings().saveIfNeeded();
    }

    TestApp second;
    second.initialise ({});
    auto& window = second.window();
    EXPECT_FALSE (window.getMainContentComponent()->isNotificationShown());
    EXPECT_FALSE ((bool) window.pluginHolder->getMuteInputValue().getValue());
    EXPECT_FLOAT_EQ (inputGain (*window.getAudioProcessor()), 5.0f);

    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window.getX(), juce::jmax (userArea.getX(), 40));
    EXPECT_EQ (window.getY(), juce::jmax (userArea.getY(), 50));
    second.shutdown();
}

TEST_F (StandaloneApplication, withoutDisplayAHeadlessHolderPlaysAndSavesOnQuit)
{
    TestApp app;
    app.hasDisplay = false;
    app.initialise ({});

    EXPECT_EQ (app.mainWindow, nullptr);
    ASSERT_NE (app.headlessHolder, nullptr);
    ASSERT_NE (app.headlessHolder->processor, nullptr);

    app.systemRequestedQuit();
    EXPECT_EQ (app.quits, 1);
    EXPECT_TRUE (app.settings().containsKey ("filterState"));
    if (const auto early = readSettingsFile())
        EXPECT_NE (settingsValue (*early, "filterState"), "<absent>") << "on disk before the rest of the quit runs";
    else
        ADD_FAILURE() << "the quit request wrote no settings file";

    app.shutdown();
    EXPECT_EQ (app.headlessHolder, nullptr);
    const auto xml = readSettingsFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (settingsValue (*xml, "filterState"), "<absent>");
    EXPECT_EQ (settingsValue (*xml, "windowX"), "<absent>");
}

TEST_F (StandaloneApplication, quitRequestDismissesModalComponentsAndRetriesUntilNoneIsLeft)
{
    TestApp app;
    app.hasDisplay = false;
    app.initialise ({});

    std::vector<int> results;
    juce::Component older, newer;
    older.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { results.push_back (r); }));
    newer.enterModalState (false, juce::ModalCallbackFunction::create ([&] (int r) { results.push_back (r); }));
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);

    app.systemRequestedQuit();
    EXPECT_EQ (app.quits, 0) << "no quit while modal components were open";
    EXPECT_TRUE (app.settings().containsKey ("filterState")) << "the state is saved on every attempt";

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return app.quits == 1; }, 2000));
    EXPECT_EQ (results, (std::vector<int> { 0, 0 }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    app.shutdown();
}

TEST_F (StandaloneApplication, aShutdownCtrlCOrAClosingTerminalSavesWhatClosingTheWindowSaves)
{
    // The real program, ended by each signal by which the system asks a program to end:
    // like a click on the close button, each saves the state of the sound, the window's
    // place and the audio settings. The window starts partly off the screen, so it is moved
    // onto it and the place saved differs from the one it was given.
    const auto hasDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    for (const auto signal : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (strsignal (signal));
        const auto home = juce::File::createTempFile ("veska-program-home");
        ASSERT_TRUE (home.createDirectory());
        const auto settings = home.getChildFile (".config/VESKA/VESKA.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                               "  <VALUE name=\"windowX\" val=\"-40\"/>\n"
                                               "  <VALUE name=\"windowY\" val=\"-30\"/>\n</PROPERTIES>\n"));
        {
            RunningProgram program (home);
            ASSERT_TRUE (program.isStarted());
            ASSERT_TRUE (program.waitUntilItHandles ({ SIGTERM, SIGINT, SIGHUP }, 60000))
                << program.logFile().loadFileAsString();
            // Asked once it is up: a start slower than the quit's grace period (the test
            // build on a busy machine) is not cut short.
            if (hasDisplay)
            {
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return test::showsWindowOfProcess (program.processId()); }, 60000))
                    << program.logFile().loadFileAsString();
            }

            program.send (signal);
            const auto status = program.waitForExit (60000);
            ASSERT_TRUE (status.has_value()) << "still running; " << program.logFile().loadFileAsString();
            EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0)
                << "ended by a signal or with an error; " << program.logFile().loadFileAsString();
        }

        const auto xml = juce::parseXML (settings);
        ASSERT_NE (xml, nullptr);
        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (settingsValue (*xml, "filterState"))) << "the sound's state";
        const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (stateXml, nullptr);
        EXPECT_EQ (stateXml->getTagName(), "VESKA_STATE");
        EXPECT_NE (settingsValue (*xml, "shouldMuteInput"), "<absent>") << "the audio settings";

        if (hasDisplay)
        {
            const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
            EXPECT_EQ (settingsValue (*xml, "windowX"), juce::String (area.getX())) << "the window's place";
            EXPECT_EQ (settingsValue (*xml, "windowY"), juce::String (area.getY()));
        }

        home.deleteRecursively();
    }
}

// A home folder named in Latin-1, as older systems have them (a path the framework cannot
// hold as it is): the program starts, runs without its data folder and its settings file,
// says so, and ends as asked, having made nothing, neither there nor anywhere its reading
// of the name would lead.
TEST_F (StandaloneApplication, aHomeFolderWhoseNameIsNotUtf8NeitherStopsTheProgramNorGetsWritten)
{
    const auto hasDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    const auto logs = juce::File::createTempFile ("veska-latin1-logs");
    ASSERT_TRUE (logs.createDirectory());

    for (const std::string name : { "Jos\xe9", "J\xfcrgen", "\xff" })
    {
        SCOPED_TRACE (juce::String::toHexString (name.data(), (int) name.size()));
        std::string folder = "/tmp/veska-latin1-program-XXXXXX";
        ASSERT_NE (mkdtemp (folder.data()), nullptr);
        const auto home = folder + "/" + name;
        ASSERT_EQ (mkdir (home.c_str(), 0700), 0);
        {
            // From a char* the framework keeps the name's bytes; from a std::string it would
            // make them UTF-8.
            RunningProgram program (juce::File (juce::CharPointer_UTF8 (home.c_str())), {}, logs);
            ASSERT_TRUE (program.isStarted());
            ASSERT_TRUE (program.waitUntilItHandles ({ SIGTERM }, 60000)) << program.logFile().loadFileAsString();
            if (hasDisplay)
            {
                ASSERT_TRUE (test::pumpMessagesUntil ([&] { return test::showsWindowOfProcess (program.processId()); }, 60000))
                    << program.logFile().loadFileAsString();
            }

            program.send (SIGTERM);
            const auto status = program.waitForExit (60000);
            ASSERT_TRUE (status.has_value()) << "still running; " << program.logFile().loadFileAsString();
            EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0)
                << "ended by a signal or with an error; " << program.logFile().loadFileAsString();

            const auto log = program.logFile().loadFileAsString();
            EXPECT_TRUE (log.contains ("the data folder") && log.contains ("not UTF-8")) << log;
            EXPECT_TRUE (log.contains ("the settings file") && log.contains ("not UTF-8")) << log;
        }

        // The desktop's settings library (dconf) keeps a cache in any home folder.
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::recursive_directory_iterator (folder))
            if (entry.path().string().rfind (home + "/.cache", 0) != 0)
                made.push_back (entry.path().string());
        EXPECT_EQ (made, std::vector<std::string> { home }) << "only the home folder";
        std::filesystem::remove_all (folder);
    }

    logs.deleteRecursively();
}

// The quit needs the message thread. Here it is stuck on an X server that stopped answering,
// as it is in a driver that never returns: the program still ends, killed by the signal
// that asked, once the grace period runs out, or at once on a second SIGTERM. A second
// SIGHUP, which a closing terminal may send, does not cut the quit short.
TEST_F (StandaloneApplication, aSignalEndsTheProgramAlsoWhenItsQuitCannotFinish)
{
    struct Case { int first; int second; const char* reason; };
    const Case cases[] = {
        { SIGTERM, 0, "did not finish within" },
        { SIGTERM, SIGTERM, "A second signal" },
        { SIGHUP, SIGHUP, "did not finish within" },
    };

    // The settings of an earlier session: the program finds them and may write them again
    // before its quit is cut short, which must leave them whole either way.
    {
        TestApp writer;
        writer.hasDisplay = false;
        writer.initialise ({});
        writer.systemRequestedQuit();
        writer.shutdown();
    }
    ASSERT_TRUE (settingsFile().existsAsFile());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (strsignal (c.first)) + (c.second != 0 ? std::string (", then ") + strsignal (c.second) : std::string()));
        const PrivateXServer server;
        if (server.getDisplay().isEmpty())
            GTEST_SKIP() << "needs Xvfb";

        const auto home = juce::File::createTempFile ("veska-program-home");
        const auto settings = home.getChildFile (".config/VESKA/VESKA.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().copyFileTo (settings));
        {
            RunningProgram program (home, server.getDisplay());
            ASSERT_TRUE (program.isStarted());
            ASSERT_TRUE (program.waitUntilItHandles ({ SIGTERM, SIGINT, SIGHUP }, 60000))
                << program.logFile().loadFileAsString();

            server.stop();
            program.send (c.first);
            if (c.second != 0)
            {
                ASSERT_TRUE (program.waitUntilSignalsAreTaken (60000));
                program.send (c.second);
            }

            const auto status = program.waitForExit (60000 + QuitSignalWatcher::gracePeriodMs);
            ASSERT_TRUE (status.has_value()) << "still running; " << program.logFile().loadFileAsString();
            const auto log = program.logFile().loadFileAsString();
            EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == (c.second != 0 ? c.second : c.first)) << log;
            EXPECT_TRUE (log.contains (c.reason)) << log;
        }

        // Whatever of the quit ran before it was cut short left the settings file whole,
        // with the state of the sound.
        EXPECT_TRUE (SettingsFileCheck::isAcceptable (settings));
        const auto xml = juce::parseXML (settings);
        ASSERT_NE (xml, nullptr);
        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (settingsValue (*xml, "filterState")));
        const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (stateXml, nullptr);
        EXPECT_EQ (stateXml->getTagName(), "VESKA_STATE");

        home.deleteRecursively();
    }
}

// The framework reads the settings file through the same recursive parser as state
// documents, with no bound at all, and opens a named pipe in its place for ever. A file
// that is no settings file of ours is set aside, kept as it was, and the program starts
// as it does the first time; the files it writes itself are read as before.
TEST_F (StandaloneApplication, aSettingsFileOfAnotherFormIsSetAsideAndTheProgramStartsFresh)
{
    // Written by the program: values as attributes and the device set-up as an element.
    {
        TestApp writer;
        auto& settings = writer.settings();
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "A \"quoted\" & <odd> name with a long text that wraps the line");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.setAttribute ("audioDeviceInChans", "11111111111111111111");
        setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Pedal");
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("windowX", 40);
        settings.setValue ("filterState", juce::MemoryBlock (6000, true).toBase64Encoding());
        settings.setValue ("lastStateFile", "/home/me/a b.xml");
        settings.setValue ("keyOfAnotherProgram", "x");
        ASSERT_TRUE (settings.saveIfNeeded());
    }
    juce::MemoryBlock written;
    ASSERT_TRUE (settingsFile().loadFileAsData (written));
    EXPECT_TRUE (SettingsFileCheck::isAcceptable (settingsFile()));
    {
        TestApp reader;
        EXPECT_FALSE (refusedSettingsFile().exists());
        EXPECT_EQ (reader.settings().getIntValue ("windowX"), 40);
        const auto setup = reader.settings().getXmlValue ("audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "A \"quoted\" & <odd> name with a long text that wraps the line");
        EXPECT_EQ (setup->getChildByName ("MIDIINPUT")->getStringAttribute ("name"), "Pedal");
        EXPECT_FALSE (reader.settings().containsKey ("keyOfAnotherProgram")) << "keys not ours are dropped";
    }

    const std::string properties = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"40\"/>\n";
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        { "a processing instruction followed by text", properties + "<?a?>b</PROPERTIES>" },
        { "text inside a value", properties + "<VALUE name=\"windowY\">b</VALUE></PROPERTIES>" },
        { "CDATA", properties + "<![CDATA[b]]></PROPERTIES>" },
        { "a comment", properties + "<!-- c --></PROPERTIES>" },
        { "an attribute given twice", properties + "<VALUE name=\"a\" name=\"b\"/></PROPERTIES>" },
        { "nested deeper than any of ours", properties + juce::String::repeatedString ("<a>", 5000).toStdString() + "</PROPERTIES>" },
        { "another root", "<OTHER/>" },
        { "the framework's binary form", std::string ("PROP\x01\x00\x00\x00", 8) },
        { "longer than any of ours", properties + "<VALUE name=\"x\" val=\"" + std::string (SettingsFileCheck::maximumBytes, 'x') + "\"/></PROPERTIES>" },
        { "a value of ours longer than the program writes", properties + "<VALUE name=\"windowY\" val=\"" + std::string (5000, '1') + "\"/></PROPERTIES>" },
        // The framework's parser reads the device set-up's value as XML.
        { "escaped XML that hangs the framework's parser", properties + "<VALUE name=\"audioSetup\" val=\"&lt;a&gt;&lt;?a?&gt;b&lt;/a&gt;\"/></PROPERTIES>" },
        { "escaped XML deeper than any of ours", properties + "<VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 5000).toStdString() + "\"/></PROPERTIES>" },
    };

    auto refused = std::vector<Case> (std::begin (cases), std::end (cases));
    for (auto& hidden : test::hiddenMarkupCases ("PROPERTIES", "<VALUE name=\"windowX\" val=\"123\"/>", SettingsFileCheck::maximumBytes))
        refused.push_back ({ hidden.name, std::move (hidden.text) });

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        settingsFile().replaceWithData (c.text.data(), c.text.size());
        {
            const test::HangWatchdog watchdog (c.name);
            TestApp app;
            EXPECT_TRUE (app.settings().getAllProperties().getAllKeys().isEmpty());
        }
        juce::MemoryBlock kept;
        ASSERT_TRUE (refusedSettingsFile().loadFileAsData (kept));
        EXPECT_EQ (kept, juce::MemoryBlock (c.text.data(), c.text.size()));
        refusedSettingsFile().deleteFile();
    }

    {
        test::FifoGuard pipe ({ settingsFile() });
        ASSERT_TRUE (pipe.allMade());
        {
            TestApp app;
            app.hasDisplay = false;
            app.initialise ({});
            EXPECT_TRUE (app.settings().getAllProperties().getAllKeys().isEmpty());
            EXPECT_TRUE (app.settings().isInMemoryOnly());
            app.shutdown();
        }
        EXPECT_FALSE (pipe.hadToRelease());

        // Not a file that was read: never renamed, never written over.
        EXPECT_FALSE (refusedSettingsFile().exists());
        struct stat status {};
        EXPECT_TRUE (::lstat (settingsFile().getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode));
    }
}

// A refused file that cannot be moved aside (its folder read-only, or every name it could
// take in use, which stops root too) is not read either, and neither is a named pipe in its
// place, which is never renamed: the program starts on defaults kept in memory, says so on
// stderr, and never writes over the user's file.
TEST_F (StandaloneApplication, aRefusedSettingsFileThatCannotBeSetAsideIsNeitherReadNorWrittenOver)
{
    const auto deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000) + "</PROPERTIES>";
    const auto folder = settingsFile().getParentDirectory();
    const auto backupNames = []
    {
        juce::Array<juce::File> names { refusedSettingsFile() };
        for (int number = 1; number < Disk::maximumBackups; ++number)
            names.add (refusedSettingsFile().getSiblingFile ("VESKA.settings.refused." + juce::String (number)));
        return names;
    };

    std::unique_ptr<test::ScopedPrivateMount> mounts;
    struct Way { const char* name; std::function<void()> block, unblock; };
    std::vector<Way> ways {
        { "every backup name in use",
          [&] { for (const auto& name : backupNames()) name.getChildFile ("kept").create(); },
          [&] { for (const auto& name : backupNames()) name.deleteRecursively(); } },
    };
    if (geteuid() != 0)
        ways.push_back ({ "a read-only folder", [&] { folder.setReadOnly (true); }, [&] { folder.setReadOnly (false); } });
    else if (const test::ScopedPrivateMount probe; ! probe.isValid())
        std::cout << "[ NOTE ] the read-only folder is not tried: " << probe.why() << "\n";
    else
        ways.push_back ({ "a read-only folder (mounted so, which stops root too)",
                          [&]
                          {
                              mounts = std::make_unique<test::ScopedPrivateMount>();
                              ASSERT_TRUE (mounts->makeReadOnly (folder)) << mounts->why();
                          },
                          [&] { mounts = nullptr; } });

    for (const auto& way : ways)
    {
        for (const bool asPipe : { false, true })
        {
            SCOPED_TRACE (juce::String (way.name) + (asPipe ? ", a named pipe" : ", a deep document"));
            std::unique_ptr<test::FifoGuard> pipe;
            if (asPipe)
                pipe = std::make_unique<test::FifoGuard> (std::vector<juce::File> { settingsFile() });
            else
                ASSERT_TRUE (folder.createDirectory() && settingsFile().replaceWithText (deep));
            way.block();

            StderrCapture stderrText;
            {
                const test::HangWatchdog watchdog (way.name);
                TestApp app;
                EXPECT_TRUE (app.settings().getAllProperties().getAllKeys().isEmpty());
                EXPECT_TRUE (app.settings().isInMemoryOnly());
                app.hasDisplay = false;
                app.initialise ({});
                app.systemRequestedQuit();
                EXPECT_TRUE (app.settings().containsKey ("filterState")) << "the program runs on its settings in memory";
                app.shutdown();
            }
            EXPECT_TRUE (stderrText.text().contains (settingsFile().getFullPathName() + " is not one VESKA can read"));
            EXPECT_FALSE (refusedSettingsFile().getSiblingFile ("VESKA.settings.refused.100").exists());
            way.unblock();

            if (asPipe)
            {
                EXPECT_FALSE (pipe->hadToRelease()) << "never opened";
            }
            else
            {
                EXPECT_EQ (settingsFile().loadFileAsString(), deep) << "the user's file stays as it was";
            }
            pipe = nullptr;
        }
    }
}

// A state that grows when written (a single-quoted root attribute full of '"', six bytes
// each as "&quot;") once made the settings file larger than the reader takes at the next
// start, which then set it aside, with the audio set-up, at every start after.
TEST_F (StandaloneApplication, whatTheProgramWritesIntoTheSettingsFileTheNextStartReads)
{
    const auto stateText = "<VESKA_STATE q='" + juce::String::repeatedString ("\"", 250000) + "'/>";
    juce::MemoryOutputStream state;
    state.writeInt (0x21324356); // "VC2!"
    state.writeInt ((int) stateText.getNumBytesAsUTF8());
    state << stateText;
    state.writeByte (0);

    {
        TestApp writer;
        writer.settings().setValue ("filterState", state.getMemoryBlock().toBase64Encoding());
        writer.settings().setValue ("windowX", 40);
        ASSERT_TRUE (writer.settings().saveIfNeeded());
    }

    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start);
        TestApp app;
        app.hasDisplay = false;
        app.initialise ({});
        EXPECT_EQ (app.settings().getIntValue ("windowX"), 40);
        app.systemRequestedQuit();

        // The quit's save went through: nothing is left to write (a refused write stays due
        // and fails again here), and the file holds exactly the settings the program runs
        // on, with the state the processor has now, whose root keeps no such attribute.
        EXPECT_TRUE (app.settings().saveIfNeeded()) << "the quit's save failed";
        const auto stored = SettingsFileCheck::read (settingsFile());
        ASSERT_TRUE (stored.has_value());
        EXPECT_TRUE (*stored == app.settings().getAllProperties());
        EXPECT_EQ ((*stored)["windowX"], "40");

        juce::MemoryBlock current, storedState;
        app.headlessHolder->processor->getStateInformation (current);
        ASSERT_TRUE (storedState.fromBase64Encoding ((*stored)["filterState"]));
        EXPECT_TRUE (storedState == current) << "the state stored is the one the program has";
        const auto document = juce::AudioProcessor::getXmlFromBinary (storedState.getData(), (int) storedState.getSize());
        ASSERT_NE (document, nullptr);
        EXPECT_FALSE (document->hasAttribute ("q"));
        app.shutdown();

        EXPECT_FALSE (refusedSettingsFile().exists());
        EXPECT_TRUE (SettingsFileCheck::isAcceptable (settingsFile()));
    }
}

// A home folder copied to a new place while the old one still exists: the saved state
// names the old home's files, and this home's own copies play.
TEST_F (StandaloneApplication, settingsFromACopiedHomePlayThisHomesImpulseResponse)
{
    const auto folders = test::installShippedContent();
    const auto oldIrs = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            .getChildFile ("old-home/Documents/VESKA/IRs");
    ASSERT_TRUE (oldIrs.createDirectory());
    ASSERT_TRUE (folders.irFolder.getChildFile ("CHP_TweedClassic.wav").copyFileTo (oldIrs.getChildFile ("CHP_TweedClassic.wav")));

    {
        TestApp first;
        first.hasDisplay = false;
        first.initialise ({});
        auto& processor = dynamic_cast<QoPluginAudioProcessor&> (*first.headlessHolder->processor);
        processor.cabinet.setIrFile (oldIrs.getChildFile ("CHP_TweedClassic.wav").getFullPathName());
        ASSERT_EQ (processor.cabinet.getCurrentIr(), oldIrs.getChildFile ("CHP_TweedClassic.wav").getFullPathName());
        first.systemRequestedQuit();
        first.shutdown();
    }

    TestApp second;
    second.hasDisplay = false;
    second.initialise ({});
    auto& processor = dynamic_cast<QoPluginAudioProcessor&> (*second.headlessHolder->processor);
    EXPECT_EQ (processor.cabinet.getCurrentIr(), folders.irFolder.getChildFile ("CHP_TweedClassic.wav").getFullPathName());
    second.shutdown();
    oldIrs.getParentDirectory().getParentDirectory().getParentDirectory().deleteRecursively();
}

namespace
{
/** The real program on a display whose window manager frames its window: the tests of this
    fixture run through tests/support/with-window-manager.sh, and skip without it. */
struct StandaloneProgramUnderWindowManager : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("VESKA_TEST_WINDOW_MANAGER", {}).isEmpty())
            GTEST_SKIP() << "needs a window manager: run through tests/support/with-window-manager.sh";

        ASSERT_TRUE (home.createDirectory());
    }

    void TearDown() override { home.deleteRecursively(); }

    juce::File settings() const { return home.getChildFile (".config/VESKA/VESKA.settings"); }

    /** The editor's size in the saved state of the settings file; (0, 0) without one. */
    juce::Point<int> savedEditorSize() const
    {
        if (const auto state = savedState())
            return { state->getIntAttribute ("windowWidth"), state->getIntAttribute ("windowHeight") };
        return {};
    }

    juce::Point<int> savedPlace() const
    {
        const auto xml = juce::parseXML (settings());
        return xml == nullptr ? juce::Point<int> (-100, -100)
                              : juce::Point<int> (settingsValue (*xml, "windowX").getIntValue(), settingsValue (*xml, "windowY").getIntValue());
    }

    /** Writes another editor size into the saved state, as a session that ended at that size. */
    void saveEditorSize (juce::Point<int> size) const
    {
        auto xml = juce::parseXML (settings());
        ASSERT_NE (xml, nullptr);
        auto state = savedState();
        ASSERT_NE (state, nullptr);
        state->setAttribute ("windowWidth", size.x);
        state->setAttribute ("windowHeight", size.y);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*state, block);
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "filterState")
                value->setAttribute ("val", block.toBase64Encoding());
        ASSERT_TRUE (xml->writeTo (settings()));
    }

    const juce::File home { juce::File::createTempFile ("veska-program-home") };

private:
    std::unique_ptr<juce::XmlElement> savedState() const
    {
        const auto xml = juce::parseXML (settings());
        juce::MemoryBlock block;
        if (xml == nullptr || ! block.fromBase64Encoding (settingsValue (*xml, "filterState")))
            return {};
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }
};
} // namespace

// Window managers answer a window's requests late, and hand back sizes the window had
// before (the framework's own first content's, the bare window's): the window must come
// back at the saved size, never change it by itself, and keep its place, however it ends:
// its close button, SIGTERM once it has settled, or SIGTERM right after it showed, before
// its placement was done (twm puts the frame's inside corner at the place asked first).
TEST_F (StandaloneProgramUnderWindowManager, theWindowComesBackAtItsSavedSizeAndPlaceWhicheverWayItEnded)
{
    enum class Quit { closeButton, signalOnceSettled, signalRightAway };
    struct Start { Quit quit; juce::Point<int> editorSize; };

    // The first start has no settings (910 × 700 and the notification bar above the editor);
    // the later ones a size the user gave the window in an earlier session.
    const juce::Point<int> defaultSize (910, 700), userSize (1058, 814);
    const Start starts[] = { { Quit::closeButton, defaultSize },
                             { Quit::signalOnceSettled, userSize },
                             { Quit::signalRightAway, userSize },
                             { Quit::closeButton, userSize },
                             { Quit::signalRightAway, userSize } };
    std::optional<juce::Point<int>> firstPlace;

    for (size_t index = 0; index < std::size (starts); ++index)
    {
        const auto& start = starts[index];
        SCOPED_TRACE ("start " + std::to_string (index + 1));

        if (index == 1)
            saveEditorSize (userSize);

        RunningProgram program (home);
        ASSERT_TRUE (program.isStarted());
        ASSERT_TRUE (program.waitUntilItHandles ({ SIGTERM }, 60000)) << program.logFile().loadFileAsString();

        // The inside of the window: the editor with the 32-pixel bar above it (the input
        // stays muted throughout).
        const juce::Point<int> windowSize (start.editorSize.x, start.editorSize.y + 32);
        std::optional<juce::Rectangle<int>> shown;
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (shown = test::shownWindowBoundsOfProcess (program.processId())).has_value(); }, 60000))
            << program.logFile().loadFileAsString();

        if (start.quit == Quit::signalRightAway)
        {
            program.send (SIGTERM);
        }
        else
        {
            // Once at its size, it stays there: no size handed back by the window manager
            // starts the window growing or shrinking by itself.
            ASSERT_TRUE (test::pumpMessagesUntil ([&]
            {
                shown = test::shownWindowBoundsOfProcess (program.processId());
                return shown.has_value() && shown->getWidth() == windowSize.x && shown->getHeight() == windowSize.y;
            }, 30000)) << "shown at " << (shown.has_value() ? shown->toString() : juce::String ("nothing"));

            const auto end = juce::Time::getMillisecondCounter() + 1500;
            while (juce::Time::getMillisecondCounter() < end)
            {
                test::pumpMessages (50);
                shown = test::shownWindowBoundsOfProcess (program.processId());
                ASSERT_TRUE (shown.has_value());
                ASSERT_EQ (juce::Point<int> (shown->getWidth(), shown->getHeight()), windowSize) << "the window resized itself";
            }

            if (start.quit == Quit::closeButton)
                ASSERT_TRUE (test::askWindowOfProcessToClose (program.processId()));
            else
                program.send (SIGTERM);
        }

        const auto status = program.waitForExit (60000);
        ASSERT_TRUE (status.has_value()) << "still running; " << program.logFile().loadFileAsString();
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << program.logFile().loadFileAsString();

        EXPECT_EQ (savedEditorSize(), start.editorSize);
        if (! firstPlace.has_value())
            firstPlace = savedPlace();
        EXPECT_EQ (savedPlace(), *firstPlace) << "the place moved";
    }
}

// Shading (a turn of the wheel on openbox's title bar), maximising and minimising are states
// the window manager gives the window, with a frame of its own for each: a quit in any of
// them saves the place the window had as a plain window. Three starts running, each shaded
// and unshaded, maximised and minimised where the window manager does so, and ended while
// minimised (twm has only that).
TEST_F (StandaloneProgramUnderWindowManager, theWindowKeepsItsPlaceThroughShadingMaximisingAndMinimising)
{
    const juce::Point<int> place (401, 233);
    ASSERT_TRUE (settings().getParentDirectory().createDirectory());
    ASSERT_TRUE (settings().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                             "  <VALUE name=\"windowX\" val=\"" + juce::String (place.x) + "\"/>\n"
                                             "  <VALUE name=\"windowY\" val=\"" + juce::String (place.y) + "\"/>\n</PROPERTIES>\n"));

    for (int start = 1; start <= 3; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        RunningProgram program (home);
        ASSERT_TRUE (program.isStarted());
        ASSERT_TRUE (program.waitUntilItHandles ({ SIGTERM }, 60000)) << program.logFile().loadFileAsString();
        const auto pid = program.processId();

        std::optional<juce::Rectangle<int>> shown;
        ASSERT_TRUE (test::pumpMessagesUntil ([&]
        {
            shown = test::shownWindowBoundsOfProcess (pid);
            return shown.has_value() && shown->getWidth() == 910 && shown->getHeight() == 732;
        }, 60000)) << "shown at " << (shown.has_value() ? shown->toString() : juce::String ("nothing"));
        test::pumpMessages (500);

        constexpr auto shaded = "_NET_WM_STATE_SHADED";
        if (test::changeWindowStateOfProcess (pid, true, shaded)
            && test::pumpMessagesUntil ([&] { return test::windowOfProcessHasState (pid, shaded); }, 2000))
        {
            test::pumpMessages (300);
            ASSERT_TRUE (test::changeWindowStateOfProcess (pid, false, shaded));
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! test::windowOfProcessHasState (pid, shaded)
                                                               && test::showsWindowOfProcess (pid); }, 20000))
                << "still shaded: " << test::windowOfProcessHasState (pid, shaded) << ", shown: " << test::showsWindowOfProcess (pid);
            test::pumpMessages (300);
        }

        constexpr auto maximisedVertically = "_NET_WM_STATE_MAXIMIZED_VERT";
        ASSERT_TRUE (test::changeWindowStateOfProcess (pid, true, maximisedVertically, "_NET_WM_STATE_MAXIMIZED_HORZ"));
        if (test::pumpMessagesUntil ([&] { return test::windowOfProcessHasState (pid, maximisedVertically); }, 2000))
            test::pumpMessages (300);

        ASSERT_TRUE (test::minimiseWindowOfProcess (pid));
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! test::showsWindowOfProcess (pid); }, 20000)) << "not minimised";
        test::pumpMessages (300);

        program.send (SIGTERM);
        const auto status = program.waitForExit (60000);
        ASSERT_TRUE (status.has_value()) << "still running; " << program.logFile().loadFileAsString();
        EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << program.logFile().loadFileAsString();
        EXPECT_EQ (savedPlace(), place) << "the place moved";
    }
}
