#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Puts the main window's outer frame where it belongs once a window manager has framed it,
    and keeps the place to save when the program quits.

    Window managers differ in where they put a new window's frame for the position asked
    (some put the frame there, others the inside), answer late, and report the frame only
    once they have framed the window (some never announce it at all), so the window is
    placed in steps, one check at a time (check, every checkIntervalMs):

    - waitingForFrame: until a window manager has framed and shown the window;
    - learningWhereMovesLand: only where the window manager announces no frame (twm): a
      plain move of the window shows where the framework's moves land, and the frame that
      makes them land right is announced for the framework;
    - movingToPlace: the window manager is asked to put the frame where it belongs, and
      asked again while it has not, up to maxRequests times;
    - placed: done; from here on the window only records where it stands while it is shown
      as a plain window (not shaded, minimised or maximised), which is the place to save.

    While the window manager shows the window shaded, maximised or minimised, placement
    waits. It also ends, where the window stands, once placementTimeLimitMs have passed (on a
    display where nothing frames the window, for one).

    Everything the window manager and the framework do is reached through Desktop, which the
    window implements on the X server and a test with a fake. Message thread. */
class WindowPlacement final
{
public:
    /** How the window manager shows the window. */
    enum class Shown
    {
        normally,   ///< as a plain window, where it can be moved and saved
        shaded,     ///< rolled up to its title bar (openbox can move the frame meanwhile)
        minimised,  ///< iconified or hidden: nothing of its frame can be read
        maximised   ///< filling the work area in one direction or both, or full-screen
    };

    /** The window as the X server has it, in logical pixels. */
    struct Geometry
    {
        juce::Rectangle<int> inside;                              ///< the window's inside on the screen
        juce::BorderSize<int> frame;                              ///< the room the frame takes around it
        std::optional<juce::BorderSize<int>> announcedFrame;      ///< its _NET_FRAME_EXTENTS, if any
        std::optional<juce::BorderSize<int>> frameKnownToFramework; ///< the frame the framework allows for
        Shown shown = Shown::normally;
    };

    /** What placement needs of the desktop and of the framework's window. */
    class Desktop
    {
    public:
        virtual ~Desktop() = default;

        /** The window's geometry once a window manager has framed it and the server can tell
            (for a minimised window: its inside, and the frame it had, if known); empty
            before, or without a window manager. */
        virtual std::optional<Geometry> readGeometry() = 0;

        /** True when the window manager announces the frames it puts around windows. */
        virtual bool windowManagerAnnouncesFrames() = 0;

        /** The window's inside as the framework holds it. */
        virtual juce::Rectangle<int> getWindowBounds() = 0;

        /** Moves the window's inside through the framework. */
        virtual void setWindowPosition (juce::Point<int> insidePosition) = 0;

        /** Asks the window manager (_NET_MOVERESIZE_WINDOW) to put the frame's outer top-left
            corner at framePosition with an inside of insideSize; false when it does not take
            such requests. */
        virtual bool requestFramePlace (juce::Point<int> framePosition, juce::Point<int> insideSize) = 0;

        /** Asks for the window at position with a plain move of the native window. */
        virtual void requestPlainMove (juce::Point<int> position) = 0;

        /** Announces frame on the window for the framework (see X11DesktopWindow). */
        virtual void announceFrame (juce::BorderSize<int> frame) = 0;

        /** The user area of the display that holds most of area, without the panels the
            window manager keeps free; empty without displays. */
        virtual std::optional<juce::Rectangle<int>> userAreaAround (juce::Rectangle<int> area) = 0;

        /** The user area of the primary display, without the panels the window manager
            keeps free; empty without displays. */
        virtual std::optional<juce::Rectangle<int>> primaryUserArea() = 0;
    };

    /** The steps of placement, in order (see the class's description). */
    enum class State { waitingForFrame, learningWhereMovesLand, movingToPlace, placed };

    /** The range of a coordinate on an X server (16 bits, signed). */
    static constexpr int smallestCoordinate = -32768;
    static constexpr int largestCoordinate = 32767;

    /** How often the window looks, in milliseconds, while placement is under way. */
    static constexpr int checkIntervalMs = 20;
    /** How long placement tries to get the frame where it belongs, in milliseconds. */
    static constexpr int placementTimeLimitMs = 10000;
    /** A request to move is repeated when the window manager has not answered after this
        many checks (about half a second). */
    static constexpr int checksBeforeAskingAgain = 25;
    /** A window manager that keeps the frame elsewhere after this many requests has its way. */
    static constexpr int maxRequests = 8;
    /** Checks in a row at the place before placement is done: a move or resize of the
        framework's queued before can still land. */
    static constexpr int checksAtPlaceToFinish = 2;
    /** Checks in a row without a change before a plain move is sent or its answer judged. */
    static constexpr int checksForStillness = 2;
    /** Checks after which a plain move that changed nothing counts as answered. */
    static constexpr int checksForNoAnswer = 50;
    /** Plain moves sent before an answer that no such move could give is taken as the frame. */
    static constexpr int maxProbes = 3;
    /** How long, in milliseconds, a normally shown window must stand still before its place
        is recorded: a window manager that maximises or shades a window moves the frame
        first and says so after, and on a busy machine that can be tens of milliseconds
        later (fluxbox moves it once for each direction of a maximise before it says so). A
        place that stands for less is not lost at a quit while the window is shown
        normally (placeToSave reads it then), only when the window was minimised, shaded or
        maximised that soon after the move. */
    static constexpr int msToRecordPlace = 1000;

    /** savedPlace: where the frame's outer top-left corner stood when the program last
        quit, or empty for none saved (the window is then centred on the primary display). */
    WindowPlacement (Desktop& desktop, std::optional<juce::Point<int>> savedPlace);

    /** Where the frame's top-left corner belongs, for an inside of insideSize in frame:
        the saved place, kept on its display's user area, or centred on the primary
        display. */
    juce::Point<int> placeFor (juce::Point<int> insideSize, juce::BorderSize<int> frame) const;

    /** Starts placing, at nowMs (a millisecond counter). */
    void start (juce::uint32 nowMs);

    /** Looks at the window once and takes the next step. Returns true while placement or a
        recording of the place is under way, so that the window should check again after
        checkIntervalMs. */
    bool check (juce::uint32 nowMs);

    /** The window moved or was resized (the framework says so): the place is judged again
        at the next checks, and once placed, recorded when it stays. */
    void windowMovedOrResized();

    /** True once placement is done (or given up). */
    bool isDone() const noexcept { return state == State::placed; }

    /** The step placement is at. */
    State getState() const noexcept { return state; }

    /** Where the frame's top-left corner stands for the settings: while placement is under
        way, the place it is heading for, shown normally, whatever the window manager shows
        meanwhile (twm, for one, first puts the frame's inside corner there); while the
        window is shown normally, where it stands; while it is shaded,
        minimised or maximised, where it last stood shown normally, since the frame's
        place then is the window manager's for that state (a maximised frame stands at the
        work area's corner, an iconified one has no frame to read, and openbox can move a
        shaded frame). Empty when nothing is known (no window manager). */
    std::optional<juce::Point<int>> placeToSave();

private:
    bool learnWhereMovesLand (const Geometry&);
    void moveToPlace (const Geometry&);
    bool recordPlace (juce::uint32 nowMs);
    /** Ends placement; shownNormally: the window as the check that ended it saw it shown
        normally, or null when it ended without such a look. */
    void finish (const Geometry* shownNormally);

    Desktop& desktop;
    const std::optional<juce::Point<int>> savedPlace;
    State state = State::placed;
    juce::uint32 startedMs = 0;

    // movingToPlace
    /** The window's inside size at the start, before any window manager showed it. */
    juce::Point<int> plainSize;
    /** Where the frame's corner belongs, as last worked out for the window shown plainly. */
    std::optional<juce::Point<int>> heading;
    int requests = 0;
    int checksSinceRequest = 0;
    int checksAtPlace = 0;
    juce::Point<int> positionWhenAsked;

    // learningWhereMovesLand
    bool probeSent = false;
    int probes = 0;
    int checksSinceProbe = 0;
    int checksStill = 0;
    juce::Rectangle<int> insideAtLastCheck;
    juce::Point<int> probePosition;
    juce::Point<int> insideWhenProbed;
    bool movesLearned = false;

    // placed
    bool recording = false;
    std::optional<juce::Rectangle<int>> candidateFrame;
    juce::uint32 candidateSinceMs = 0;
    std::optional<juce::Point<int>> lastNormalPlace;
};
