#include "CustomStandaloneFilterApp.h"

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    auto& options = settingsOptions;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    // The settings file lives in its own folder named after the program, under the user's
    // configuration folder (~/.config/VESKA/VESKA.settings).
    options.folderName = ".config/" + applicationName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp() = default;

const juce::String CustomStandaloneFilterApp::getApplicationName()
{
    return applicationName;
}

const juce::String CustomStandaloneFilterApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

bool CustomStandaloneFilterApp::moreThanOneInstanceAllowed()
{
    return true;
}

void CustomStandaloneFilterApp::anotherInstanceStarted (const juce::String&)
{
}

juce::StandalonePluginHolder* CustomStandaloneFilterApp::createPluginHolder()
{
    return new juce::StandalonePluginHolder (&getUserSettings(), false, {}, nullptr, {}, false);
}

juce::StandaloneFilterWindow* CustomStandaloneFilterApp::createWindow()
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;

    return new CustomStandaloneFilterWindow (getApplicationName(),
                                             juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                             &getUserSettings());
}

SettingsFile& CustomStandaloneFilterApp::getUserSettings()
{
    // The framework's ApplicationProperties would hand the file to its own parser; this
    // one reads it only through our reader.
    if (userSettings == nullptr)
        userSettings = std::make_unique<SettingsFile> (settingsOptions);

    return *userSettings;
}

void CustomStandaloneFilterApp::initialise (const juce::String&)
{
    // A shutdown, kill, Ctrl+C or a closing terminal ends the program as a quit request
    // does, saving the state, the window and the audio settings; a signal that arrives
    // while the window is being made is answered once the message loop runs.
    quitSignalWatcher = nullptr;
    quitSignalWatcher = std::make_unique<QuitSignalWatcher> ([this] (int) { systemRequestedQuit(); });

    mainWindow = nullptr;
    mainWindow.reset (createWindow());

    if (mainWindow != nullptr)
        mainWindow->setVisible (true);
    else
        headlessHolder.reset (createPluginHolder());
}

void CustomStandaloneFilterApp::shutdown()
{
    headlessHolder = nullptr;
    mainWindow = nullptr;

    if (userSettings != nullptr)
        userSettings->saveIfNeeded();
}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    if (headlessHolder != nullptr)
        headlessHolder->savePluginState();

    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // On disk now, not only at shutdown: should the rest of the quit never finish (a device
    // that does not close, an X server that stopped answering), the end that a signal then
    // forces keeps the sound's state saved here.
    if (userSettings != nullptr)
        userSettings->saveIfNeeded();

    // Modal components (file choosers, alerts, menus) are dismissed newest first. They go
    // away asynchronously, so the quit is retried until none is left.
    auto& modalManager = *juce::ModalComponentManager::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> modalComponents;
    for (int i = 0; i < modalManager.getNumModalComponents(); ++i)
        modalComponents.add (modalManager.getModalComponent (i));

    for (auto& component : modalComponents)
        if (component != nullptr)
            component->exitModalState (0);

    if (! modalComponents.isEmpty())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quitApplication();
}

void CustomStandaloneFilterApp::quitApplication()
{
    quit();
}

// The framework's standalone entry point creates the application through this.
JUCE_CREATE_APPLICATION_DEFINE (CustomStandaloneFilterApp)
