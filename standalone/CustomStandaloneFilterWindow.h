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
class CustomStandaloneFilterWindow : public StandaloneFilterWindow,
                                     private Timer
{
public:
    /** Makes the window with its plug-in holder: the holder stores its settings in
        settingsToUse (not owned), opens the default devices (or the saved "audioSetup")
        for the processor's own main bus layout, restores "filterState" and starts playing.
        The window then places the top-left corner of its outer frame at "windowX"/"windowY",
        or centres itself on the primary display when they are absent. Window managers
        differ in where they put a new window's frame for the position asked (some put the
        frame there, others the inside), and report the frame's size only once they have
        framed it (some never do), so the window checks its frame once it is framed and
        moves it where it belongs when needed (see isPlacementDone). */
    CustomStandaloneFilterWindow (const String& title, Colour backgroundColour, PropertySet* settingsToUse);

    /** Stops audio and deletes the content (and with it the editor) before the framework's
        window stores its position and deletes the holder. The position stored is where the
        outer frame's top-left corner stands (getFramePosition), the kind placeWindow
        restores; before placement was done, the position placement was heading for. */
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

        /** Lays out the bar and puts the editor below it at its own size. A size given to
            the content from outside (the window manager's) does not resize the editor: the
            content asks for the editor's size again instead. */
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
        Point<int> sizeForEditor() const;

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
        std::unique_ptr<AudioProcessorEditor> editor;
        Value inputMuted;
        bool shouldShowNotification = false;
        bool preventResizingEditor = false;
        Point<int> lastSizeHandedBack;
        int sizeRefusals = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    /** The content made by this window; nullptr once it is gone. */
    MainContentComponent* getMainContentComponent() const;

    /** The frame the window manager draws around the window, as its peer reports it; zero
        while none is known (no window manager, or before the window was first shown). */
    BorderSize<int> getNativeFrame() const;

    /** The top-left corner of the window's outer frame on the screen, as the X server has
        it where it can: where the window manager places the window, and what
        "windowX"/"windowY" hold. Without a frame, the window's own corner. */
    Point<int> getFramePosition() const;

    /** True once a window manager has framed the window and its frame stands where the
        window was placed, or once the window stopped trying: after a few refusals of the
        window manager, or placementTimeLimitMs after it was placed (on a display where
        nothing frames the window, for one). Until then the window looks every 20 ms. */
    bool isPlacementDone() const noexcept { return ! placementPending; }

    /** How long the window tries to get its frame where it belongs, in milliseconds. */
    static constexpr int placementTimeLimitMs = 10000;

    /** Sets the title, also as the UTF-8 name that window lists read (see X11DesktopWindow). */
    void setName (const String& newName) override;

    void parentHierarchyChanged() override;
    void moved() override;

private:
    /** The frame around the window as the X server has it where it can tell, else as the
        framework knows it. */
    BorderSize<int> getFrameOnServer() const;

    /** Places the window's outer frame at the saved position, kept on its display, or
        centres the window on the primary display when no position was saved. */
    void placeWindow();

    /** Where the top-left corner of the outer frame belongs, for a frame of that size. */
    Point<int> framePositionToPlace (BorderSize<int> frame) const;

    /** Once the window manager has framed the window and the framework knows the frame,
        moves the frame where it belongs while the X server has it elsewhere; done when it
        stands there and the framework knows it. */
    void placeFrameOnceFramed();

    /** For a window manager that announces no frame around the window: learns where a
        move that the framework asks for lands, and announces the frame that the framework
        must allow for; true once done. */
    bool learnWhereMovesLand (ComponentPeer& peer, Rectangle<int> inside, BorderSize<int> frame);

    /** Stops looking at the frame: the window stands where it stands. */
    void finishPlacement();

    void timerCallback() override;

    /** Gives the window's native peer its UTF-8 name. */
    void publishTitle();

    DecoratorConstrainer decoratorConstrainer;
    bool placementPending = false;
    uint32 placementStarted = 0;
    int placementRequests = 0;
    int checksSinceRequest = 0;
    int checksAtPlace = 0;
    Point<int> positionWhenAsked;
    bool movesLearned = false;
    bool probeSent = false;
    int probes = 0;
    int checksSinceProbe = 0;
    int checksStill = 0;
    Rectangle<int> insideAtLastCheck;
    Point<int> probePosition;
    Point<int> insideWhenProbed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomStandaloneFilterWindow)
};
} // namespace juce
