#pragma once

#include "CustomStandaloneFilterWindow.h"
#include "QuitSignalWatcher.h"
#include "SettingsFile.h"

/** The standalone program's application object. It keeps the settings file
    (~/.config/VESKA/VESKA.settings, read and written by SettingsFile: one it cannot
    safely read is set aside, or, when it cannot be, left unread), makes the main window with its plug-in holder (or,
    without a display, only a holder that plays with the saved state), saves the plug-in
    state when asked to quit, dismissing any modal component first, and writes the settings
    file at shutdown. The system's requests to end the program (SIGTERM, SIGINT, SIGHUP) are
    quit requests too, so that they save what closing the window saves; a quit they asked
    for that does not finish is cut short (see QuitSignalWatcher).

    The program's entry point creates it; that entry point is also what marks the process
    as the standalone program (juce::JUCEApplicationBase::isStandaloneApp). Message thread. */
class CustomStandaloneFilterApp : public juce::JUCEApplication
{
public:
    CustomStandaloneFilterApp();
    ~CustomStandaloneFilterApp() override;

    /** "VESKA"; also the main window's title and the settings file's name. */
    const juce::String getApplicationName() override;
    /** "1.4.2". */
    const juce::String getApplicationVersion() override;
    /** True: several copies of the program may run at once (they share one settings file). */
    bool moreThanOneInstanceAllowed() override;
    /** Starts answering the system's signals to end the program with a quit request, then
        makes and shows the main window, or a headless holder when there is no display.
        The command line is ignored. */
    void initialise (const juce::String& commandLine) override;
    /** Releases the holder or window (which store the window position, the devices and
        the mute setting) and writes the settings file if anything changed. */
    void shutdown() override;
    /** Does nothing. */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    /** Saves the plug-in state and writes the settings file if anything changed, dismisses
        every modal component and quits; while modal components were open it tries again
        100 ms later instead of quitting. */
    void systemRequestedQuit() override;

    /** A new main window around a new plug-in holder, or nullptr when the desktop has no
        display. */
    virtual juce::StandaloneFilterWindow* createWindow();

    /** A new plug-in holder on the user settings (not owned), for the processor's own bus
        layout, with MIDI inputs not opened automatically. */
    virtual juce::StandalonePluginHolder* createPluginHolder();

    /** The user settings, read from the settings file on first use. */
    SettingsFile& getUserSettings();

protected:
    /** Ends the message loop (JUCEApplicationBase::quit). Virtual so the quit sequence can
        be checked without stopping the message loop for good. */
    virtual void quitApplication();

    juce::PropertiesFile::Options settingsOptions;
    std::unique_ptr<SettingsFile> userSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
    juce::String applicationName { "VESKA" };
    std::unique_ptr<QuitSignalWatcher> quitSignalWatcher;
};
