#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneLookAndFeel.h"
#include "WindowPlacement.h"

/** The standalone program's main window: the framework's StandaloneFilterWindow (with its
    plug-in holder, device manager and player) whose content is our own. The content shows
    the processor's editor, with a 32-pixel notification bar above it while the audio input
    is muted against a feedback loop; the bar's button unmutes the input. The window's size
    follows the editor through our DecoratorConstrainer; the editor keeps a fixed ratio, so
    a window manager that maximises the window gets the editor at its own size, centred on
    the program's background, and the size and place from before it maximised are saved.

    Only the standalone program makes one (see CustomStandaloneFilterApp). Message thread. */
class CustomStandaloneFilterWindow : public juce::StandaloneFilterWindow,
                                     private WindowPlacement::Desktop,
                                     private juce::Timer
{
public:
    /** Makes the window with its plug-in holder: the holder stores its settings in
        settingsToUse (not owned), opens the default devices (or the saved "audioSetup")
        for the processor's own main bus layout, restores "filterState" and starts playing.
        The window then places the top-left corner of its outer frame at "windowX"/"windowY",
        or centres itself on the primary display when either is absent (see WindowPlacement,
        which also moves it where it belongs once a window manager has framed it). */
    CustomStandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settingsToUse);

    /** Stops audio and deletes the content (and with it the editor) before the framework's
        window stores its position and deletes the holder. The position stored is the outer
        frame's top-left corner that WindowPlacement::placeToSave gives, the kind placement
        restores. */
    ~CustomStandaloneFilterWindow() override;

    class MainContentComponent;

    /** Keeps the window's size acceptable to the editor's own constrainer, allowing for the
        window frame and the notification bar. */
    class DecoratorConstrainer final : public juce::ComponentBoundsConstrainer
    {
    public:
        /** The content whose editor and bar are taken into account; nullptr for none. */
        void setMainContentComponent (MainContentComponent* content) noexcept { contentComponent = content; }

        /** The editor's constrainer, or nullptr when there is no content or no editor. */
        juce::ComponentBoundsConstrainer* getWrappedConstrainer() const;

        /** Zero without content; else the peer's native frame (when it reports one), plus
            the window's content border, plus 32 at the top while the bar is shown. */
        juce::BorderSize<int> getAdditionalBorder() const;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        MainContentComponent* contentComponent = nullptr;
    };

    /** The window's content: the editor, and the notification bar above it while the
        input is muted. Its size follows the editor's. */
    class MainContentComponent final : public juce::Component,
                                       private juce::Value::Listener,
                                       private juce::Button::Listener,
                                       private juce::ComponentListener
    {
    public:
        /** The orange bar saying that the input is muted, with an "UNMUTE INPUT" button. */
        class NotificationArea final : public juce::Component
        {
        public:
            static constexpr int height = 32;

            explicit NotificationArea (juce::Button::Listener* buttonListener);
            ~NotificationArea() override;

            void paint (juce::Graphics&) override;
            void resized() override;

            juce::Label notification;
            juce::TextButton unmuteButton;

        private:
            StandaloneLookAndFeel lookAndFeel;
        };

        explicit MainContentComponent (CustomStandaloneFilterWindow& owner);
        ~MainContentComponent() override;

        /** Shows or hides the bar and resizes the content to the editor plus the bar. */
        void inputMutedChanged (bool isInputMuted);

        /** Lays out the bar and puts the editor below it at its own size. A size given to
            the content from outside (the window manager's) does not resize the editor: the
            content asks for the editor's size again instead, except while the window
            manager shows the window maximised, where the editor stands centred. */
        void resized() override;

        /** The program's background around the editor, where the content is larger. */
        void paint (juce::Graphics&) override;

        CustomStandaloneFilterWindow& getOwner() const noexcept { return owner; }
        juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
        NotificationArea& getNotificationArea() noexcept { return notification; }
        bool isNotificationShown() const noexcept { return shouldShowNotification; }

    private:
        void valueChanged (juce::Value& value) override;
        void buttonClicked (juce::Button*) override;
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

        /** The content's size for the editor's current bounds, with the bar when shown. */
        juce::Point<int> sizeForEditor() const;

        /** Gives the content (and so the window) sizeForEditor. */
        void fitToEditor();

        /** How often in a row the window asks again for the editor's size when the window
            manager keeps handing back one and the same other size. A window manager that
            answers late can hand back one earlier size a few times in a row (each of its
            notices queued before it saw the request again reads the same geometry); one
            that insists on a size of its own hands it back at every request. */
        static constexpr int maxSizeRefusals = 20;

        CustomStandaloneFilterWindow& owner;
        NotificationArea notification;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Value inputMuted;
        bool shouldShowNotification = false;
        bool preventResizingEditor = false;
        juce::Point<int> lastSizeHandedBack;
        int sizeRefusals = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    /** The content made by this window; nullptr once it is gone. */
    MainContentComponent* getMainContentComponent() const;

    /** The frame the window manager draws around the window, as its peer reports it; zero
        while none is known (no window manager, or before the window was first shown). */
    juce::BorderSize<int> getNativeFrame() const;

    /** The top-left corner of the window's outer frame on the screen, as the X server has
        it where it can: where the window manager places the window. Without a frame, the
        window's own corner. */
    juce::Point<int> getFramePosition() const;

    /** True once the window manager shows the window maximised (or full-screen). */
    bool isShownMaximised() const;

    /** True once placement is done or given up (see WindowPlacement). */
    bool isPlacementDone() const noexcept { return placement.isDone(); }

    /** How long the window tries to get its frame where it belongs, in milliseconds. */
    static constexpr int placementTimeLimitMs = WindowPlacement::placementTimeLimitMs;

    /** The place "windowX"/"windowY" of settings hold, each number taken at the nearest end
        of the range an X server holds (WindowPlacement::smallestCoordinate …
        largestCoordinate), fractions cut off; empty unless both are there and numbers. */
    static std::optional<juce::Point<int>> savedPlaceIn (const juce::PropertySet* settings);

    /** Writes the saved place back into settings as savedPlaceIn takes it (each coordinate
        a whole number within the X server's range) and removes a coordinate that is no
        number, so that the framework's window, which reads the place before this one can,
        reads the same; answers settings. */
    static juce::PropertySet* withPlaceInRange (juce::PropertySet* settings);

    /** Sets the title, also as the UTF-8 name that window lists read (see X11DesktopWindow). */
    void setName (const juce::String& newName) override;

    void parentHierarchyChanged() override;
    void moved() override;

private:
    /** The frame around the window as the X server has it where it can tell, else as the
        framework knows it. */
    juce::BorderSize<int> getFrameOnServer() const;

    /** Places the window's outer frame at the saved position, kept on its display, or
        centres the window on the primary display when no position was saved, and starts
        placement. */
    void placeWindow();

    void timerCallback() override;

    /** Gives the window's native peer its UTF-8 name. */
    void publishTitle();

    // WindowPlacement::Desktop, on the X server and the framework's window.
    std::optional<WindowPlacement::Geometry> readGeometry() override;
    bool windowManagerAnnouncesFrames() override;
    juce::Rectangle<int> getWindowBounds() override;
    void setWindowPosition (juce::Point<int> insidePosition) override;
    bool requestFramePlace (juce::Point<int> framePosition, juce::Point<int> insideSize) override;
    void requestPlainMove (juce::Point<int> position) override;
    void announceFrame (juce::BorderSize<int> frame) override;
    std::optional<juce::Rectangle<int>> userAreaAround (juce::Rectangle<int> area) override;
    std::optional<juce::Rectangle<int>> primaryUserArea() override;

    DecoratorConstrainer decoratorConstrainer;
    WindowPlacement placement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomStandaloneFilterWindow)
};
