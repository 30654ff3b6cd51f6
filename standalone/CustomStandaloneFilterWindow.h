#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneLookAndFeel.h"

namespace juce
{
/** The standalone program's main window: the framework's StandaloneFilterWindow (with its
    plug-in holder, device manager and player) whose content is our own. The content shows
    the processor's editor, with a 32-pixel notification bar above it while the audio input
    is muted against a feedback loop; the bar's button unmutes the input. The window's size
    follows the editor through our DecoratorConstrainer.

    Only the standalone program makes one (see CustomStandaloneFilterApp). Message thread. */
class CustomStandaloneFilterWindow : public StandaloneFilterWindow
{
public:
    /** Makes the window with its plug-in holder: the holder stores its settings in
        settingsToUse (not owned), opens the default devices (or the saved "audioSetup")
        for the processor's own main bus layout, restores "filterState" and starts playing.
        The window then places the top-left corner of its outer frame at "windowX"/"windowY",
        or centres itself on the primary display when they are absent. */
    CustomStandaloneFilterWindow (const String& title, Colour backgroundColour, PropertySet* settingsToUse);

    /** Stops audio and deletes the content (and with it the editor) before the framework's
        window stores its position and deletes the holder. The position stored is that of
        the outer frame's top-left corner (getFramePosition), the kind placeWindow restores. */
    ~CustomStandaloneFilterWindow() override;

    class MainContentComponent;

    /** Keeps the window's size acceptable to the editor's own constrainer, allowing for the
        window frame and the notification bar. */
    class DecoratorConstrainer final : public ComponentBoundsConstrainer
    {
    public:
        /** The content whose editor and bar are taken into account; nullptr for none. */
        void setMainContentComponent (MainContentComponent* content) noexcept { contentComponent = content; }

        /** The editor's constrainer, or nullptr when there is no content or no editor. */
        ComponentBoundsConstrainer* getWrappedConstrainer() const;

        /** Zero without content; else the peer's native frame (when it reports one), plus
            the window's content border, plus 32 at the top while the bar is shown. */
        BorderSize<int> getAdditionalBorder() const;

        void checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds,
                          const Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        MainContentComponent* contentComponent = nullptr;
    };

    /** The window's content: the editor, and the notification bar above it while the
        input is muted. Its size follows the editor's. */
    class MainContentComponent final : public Component,
                                       private Value::Listener,
                                       private Button::Listener,
                                       private ComponentListener
    {
    public:
        /** The orange bar saying that the input is muted, with an "UNMUTE INPUT" button. */
        class NotificationArea final : public Component
        {
        public:
            static constexpr int height = 32;

            explicit NotificationArea (Button::Listener* buttonListener);
            ~NotificationArea() override;

            void paint (Graphics&) override;
            void resized() override;

            Label notification;
            TextButton unmuteButton;

        private:
            StandaloneLookAndFeel lookAndFeel;
        };

        explicit MainContentComponent (CustomStandaloneFilterWindow& owner);
        ~MainContentComponent() override;

        /** Shows or hides the bar and resizes the content to the editor plus the bar. */
        void inputMutedChanged (bool isInputMuted);

        void resized() override;

        CustomStandaloneFilterWindow& getOwner() const noexcept { return owner; }
        AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
        NotificationArea& getNotificationArea() noexcept { return notification; }
        bool isNotificationShown() const noexcept { return shouldShowNotification; }

    private:
        void valueChanged (Value& value) override;
        void buttonClicked (Button*) override;
        void componentMovedOrResized (Component&, bool wasMoved, bool wasResized) override;

        /** The content's size for the editor's current bounds, with the bar when shown. */
        void fitToEditor();

        CustomStandaloneFilterWindow& owner;
        NotificationArea notification;
        std::unique_ptr<AudioProcessorEditor> editor;
        Value inputMuted;
        bool shouldShowNotification = false;
        bool preventResizingEditor = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    /** The content made by this window; nullptr once it is gone. */
    MainContentComponent* getMainContentComponent() const;

    /** The frame the window manager draws around the window, as its peer reports it; zero
        while none is known (no window manager, or before the window was first shown). */
    BorderSize<int> getNativeFrame() const;

    /** The top-left corner of the window's outer frame on the screen: where the window
        manager places the window, and what "windowX"/"windowY" hold. */
    Point<int> getFramePosition() const;

private:
    /** Places the window's outer frame at the saved position, kept on its display, or
        centres the window on the primary display when no position was saved. */
    void placeWindow();

    DecoratorConstrainer decoratorConstrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomStandaloneFilterWindow)
};
} // namespace juce
