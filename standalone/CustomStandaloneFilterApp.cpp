#include "CustomStandaloneFilterApp.h"
#include "SettingsFileCheck.h"

namespace juce
{
CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    PropertiesFile::Options options;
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
    options.storageFormat = PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    appProperties.setStorageParameters (options);

    // Before the framework's reader ever sees it: a settings file that is no settings file
    // of ours is kept aside, and the program starts as it does the first time.
    SettingsFileCheck::setAsideIfRefused (options.getDefaultFile());
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp() = default;

const String CustomStandaloneFilterApp::getApplicationName()
{
    return applicationName;
}

const String CustomStandaloneFilterApp::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

bool CustomStandaloneFilterApp::moreThanOneInstanceAllowed()
{
    return true;
}

void CustomStandaloneFilterApp::anotherInstanceStarted (const String&)
{
}

StandalonePluginHolder* CustomStandaloneFilterApp::createPluginHolder()
{
    return new StandalonePluginHolder (appProperties.getUserSettings(), false, {}, nullptr, {}, false);
}

StandaloneFilterWindow* CustomStandaloneFilterApp::createWindow()
{
    if (Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;

    return new CustomStandaloneFilterWindow (getApplicationName(),
                                             LookAndFeel::getDefaultLookAndFeel().findColour (ResizableWindow::backgroundColourId),
                                             appProperties.getUserSettings());
}

void CustomStandaloneFilterApp::initialise (const String&)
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
    appProperties.saveIfNeeded();
}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    if (headlessHolder != nullptr)
        headlessHolder->savePluginState();

    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    // Modal components (file choosers, alerts, menus) are dismissed newest first. They go
    // away asynchronously, so the quit is retried until none is left.
    auto& modalManager = *ModalComponentManager::getInstance();
    Array<Component::SafePointer<Component>> modalComponents;
    for (int i = 0; i < modalManager.getNumModalComponents(); ++i)
        modalComponents.add (modalManager.getModalComponent (i));

    for (auto& component : modalComponents)
        if (component != nullptr)
            component->exitModalState (0);

    if (! modalComponents.isEmpty())
    {
        Timer::callAfterDelay (100, []
        {
            if (auto* app = JUCEApplicationBase::getInstance())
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
} // namespace juce

// The framework's standalone entry point creates the application through this.
JUCE_CREATE_APPLICATION_DEFINE (juce::CustomStandaloneFilterApp)
