#include "standalone/WindowPlacement.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Shown = WindowPlacement::Shown;

/** A desktop with a window manager made up for the test: it frames the window, answers its
    requests at once, and shades, minimises and maximises it when the test says so.

    Moves land as with the window managers the program meets: a request of the window
    manager's own (requestFramePlace) puts the frame's corner where it names; a plain move
    (the framework's, or a probe) puts the inside at the place named minus the frame the
    framework knows, plus landingOffset (the frame's corner where the window manager puts
    the frame there, twm's border corner where it does not announce its frame). */
struct FakeDesktop final : WindowPlacement::Desktop
{
    std::optional<WindowPlacement::Geometry> readGeometry() override
    {
        if (! framed)
            return std::nullopt;

        WindowPlacement::Geometry geometry;
        geometry.inside = inside;
        geometry.shown = shown;
        geometry.announcedFrame = announces ? std::optional (frame) : announced;
        geometry.frameKnownToFramework = geometry.announcedFrame;

        // Nothing of the frame of a minimised window can be read.
        if (shown != Shown::minimised)
            geometry.frame = frame;

        if (afterRead)
            afterRead();

        return geometry;
    }

    bool windowManagerAnnouncesFrames() override { return announces; }

    juce::Rectangle<int> getWindowBounds() override { return framework; }

    void setWindowPosition (juce::Point<int> position) override
    {
        framework.setPosition (position);
        const auto known = announces ? frame : announced.value_or (juce::BorderSize<int>());
        inside.setPosition (position - juce::Point<int> (known.getLeft(), known.getTop()) + landingOffset());
    }

    bool requestFramePlace (juce::Point<int> framePosition, juce::Point<int> insideSize) override
    {
        if (! announces)
            return false;

        frameRequests.push_back ({ framePosition.x, framePosition.y, insideSize.x, insideSize.y });
        inside = juce::Rectangle<int> (framePosition.x + frame.getLeft(), framePosition.y + frame.getTop(), insideSize.x, insideSize.y);
        framework = inside;
        return true;
    }

    void requestPlainMove (juce::Point<int> position) override
    {
        // The framework hears of the move from the server.
        ++plainMoves;
        inside.setPosition (position + landingOffset());
        framework = inside;
    }

    void announceFrame (juce::BorderSize<int> announcedFrame) override { announced = announcedFrame; }

    std::optional<juce::Rectangle<int>> userAreaAround (juce::Rectangle<int>) override { return userArea; }
    std::optional<juce::Rectangle<int>> primaryUserArea() override { return userArea; }

    juce::Point<int> landingOffset() const
    {
        return announces ? juce::Point<int> (frame.getLeft(), frame.getTop()) : twmLanding;
    }

    juce::Point<int> framePosition() const { return inside.getPosition() - juce::Point<int> (frame.getLeft(), frame.getTop()); }

    /** A new window, framed with its inside where the program put it (as openbox and twm do
        with a window that asked for a place of its own). */
    void showNewWindowAt (juce::Point<int> insidePosition)
    {
        framework = inside = juce::Rectangle<int> (insidePosition.x, insidePosition.y, 910, 732);
        framed = true;
        shown = Shown::normally;
        announced.reset();
        frameRequests.clear();
        plainMoves = 0;
    }

    bool framed = false;
    bool announces = true;
    juce::BorderSize<int> frame { 20, 1, 1, 1 };
    juce::Point<int> twmLanding { 0, 27 };
    std::optional<juce::BorderSize<int>> announced;
    juce::Rectangle<int> inside, framework;
    Shown shown = Shown::normally;
    juce::Rectangle<int> userArea { 0, 0, 1600, 1200 };
    std::vector<juce::Rectangle<int>> frameRequests;
    int plainMoves = 0;
    /** What the window manager does right after each look at the window, if anything. */
    std::function<void()> afterRead;
};

/** One start of the program: the window is shown where placement first puts it (with no
    frame known yet), framed, and placed. */
struct Start
{
    Start (FakeDesktop& fake, std::optional<juce::Point<int>> saved)
        : desktop (fake), placement (fake, saved)
    {
        desktop.showNewWindowAt (placement.placeFor ({ 910, 732 }, {}));
        placement.start (now);
    }

    /** Runs the checks placement asks for, 20 ms apart; true when it stopped asking. */
    bool runChecks (int maxChecks = 2000)
    {
        for (int i = 0; i < maxChecks; ++i)
        {
            now += WindowPlacement::checkIntervalMs;
            if (! placement.check (now))
                return true;
        }
        return false;
    }

    /** The window manager moved or resized the window: the framework tells the window. */
    void movedByWindowManager()
    {
        placement.windowMovedOrResized();
        runChecks();
    }

    FakeDesktop& desktop;
    WindowPlacement placement;
    juce::uint32 now = 1000;
};
} // namespace

TEST (WindowPlacement, putsTheFrameWhereItWasSavedOrCentresItWithoutASavedPlace)
{
    struct Case { const char* name; std::optional<juce::Point<int>> saved; juce::Point<int> frameAt; };
    const Case cases[] = {
        { "saved", juce::Point<int> (401, 233), { 401, 233 } },
        { "nothing saved: centred", std::nullopt, { 1600 / 2 - 912 / 2, 1200 / 2 - 753 / 2 } },
        { "partly off the screen", juce::Point<int> (1000, -30), { 1600 - 912, 0 } },
        // A place of -100 is a place like any other, not a sign that none was saved.
        { "-99", juce::Point<int> (-99, -99), { 0, 0 } },
        { "-100", juce::Point<int> (-100, -100), { 0, 0 } },
        { "-101", juce::Point<int> (-101, -101), { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeDesktop desktop;
        Start start (desktop, c.saved);
        EXPECT_FALSE (start.placement.isDone());

        ASSERT_TRUE (start.runChecks());
        EXPECT_TRUE (start.placement.isDone());
        EXPECT_EQ (desktop.framePosition(), c.frameAt);
        ASSERT_FALSE (desktop.frameRequests.empty()) << "the window manager put the inside at the frame's place";
        EXPECT_EQ (desktop.frameRequests.back(), juce::Rectangle<int> (c.frameAt.x, c.frameAt.y, 910, 732))
            << "the request names the frame's corner and the inside's size";
        EXPECT_EQ (start.placement.placeToSave(), c.frameAt);
    }
}

TEST (WindowPlacement, waitsWhileTheWindowManagerShowsTheWindowShadedMaximisedOrMinimised)
{
    for (const auto shown : { Shown::shaded, Shown::maximised, Shown::minimised })
    {
        SCOPED_TRACE ((int) shown);
        FakeDesktop desktop;
        Start start (desktop, juce::Point<int> (401, 233));
        desktop.shown = shown;
        const auto inside = desktop.inside;

        EXPECT_FALSE (start.runChecks (100));
        EXPECT_TRUE (desktop.frameRequests.empty()) << "nothing asked of the window manager";
        EXPECT_EQ (desktop.inside, inside);

        desktop.shown = Shown::normally;
        ASSERT_TRUE (start.runChecks());
        EXPECT_EQ (desktop.framePosition(), juce::Point<int> (401, 233));
    }
}

TEST (WindowPlacement, withoutAWindowManagerEndsAtItsTimeLimitAndKnowsNoPlace)
{
    FakeDesktop desktop;
    WindowPlacement placement (desktop, juce::Point<int> (300, 200));
    placement.start (0);

    EXPECT_TRUE (placement.check (WindowPlacement::placementTimeLimitMs - 1));
    EXPECT_FALSE (placement.isDone());
    EXPECT_EQ (placement.placeToSave(), juce::Point<int> (300, 200)) << "the place it was heading for";

    placement.check (WindowPlacement::placementTimeLimitMs);
    EXPECT_TRUE (placement.isDone());
    EXPECT_FALSE (placement.placeToSave().has_value()) << "the window's own corner is for the window to give";
}

// Each start is placed at the place the quit before saved: whatever happened to the window
// in between, the place must be the same at every start.
TEST (WindowPlacement, theSavedPlaceStaysThroughShadingMinimisingMaximisingAndQuits)
{
    struct Case
    {
        const char* name;
        bool announces;
        std::function<void (Start&)> whileShown;
    };

    const Case cases[] = {
        // openbox used to move a shaded frame by its title bar and border.
        { "shaded, unshaded, quit", true, [] (Start& start)
          {
              auto& desktop = start.desktop;
              const auto inside = desktop.inside;
              desktop.shown = Shown::shaded;
              desktop.inside.translate (1, 20);
              start.movedByWindowManager();
              desktop.shown = Shown::normally;
              desktop.inside = inside;
              start.movedByWindowManager();
          } },
        { "shaded, quit", true, [] (Start& start)
          {
              start.desktop.shown = Shown::shaded;
              start.desktop.inside.translate (1, 20);
              start.movedByWindowManager();
          } },
        // twm: nothing of a minimised window's frame can be read, and the frame announced for
        // the framework's moves is not twm's frame.
        { "minimised under twm, quit", false, [] (Start& start)
          {
              start.desktop.shown = Shown::minimised;
              start.movedByWindowManager();
          } },
        { "minimised, quit", true, [] (Start& start)
          {
              start.desktop.shown = Shown::minimised;
              start.movedByWindowManager();
          } },
        // fluxbox moves the frame to the work area's corner and says it is maximised just
        // after (the move reaches the window first).
        { "maximised, quit", true, [] (Start& start)
          {
              auto& desktop = start.desktop;
              desktop.inside = { 1, 39, 1598, 1142 };
              start.placement.windowMovedOrResized();
              start.now += WindowPlacement::checkIntervalMs;
              start.placement.check (start.now);
              desktop.shown = Shown::maximised;
              start.runChecks();
          } },
        // On a busy machine fluxbox says so only after moving the frame once for each
        // direction of the maximise, each a while before the next.
        { "maximised slowly, quit", true, [] (Start& start)
          {
              auto& desktop = start.desktop;
              for (const auto step : { juce::Rectangle<int> (401, 39, 910, 1142), juce::Rectangle<int> (1, 39, 1598, 1142) })
              {
                  desktop.inside = step;
                  start.placement.windowMovedOrResized();
                  for (int check = 0; check < 10; ++check)
                  {
                      start.now += WindowPlacement::checkIntervalMs;
                      start.placement.check (start.now);
                  }
              }
              desktop.shown = Shown::maximised;
              start.runChecks();
          } },
        { "maximised, minimised, quit", true, [] (Start& start)
          {
              start.desktop.shown = Shown::maximised;
              start.desktop.inside = { 1, 39, 1598, 1142 };
              start.movedByWindowManager();
              start.desktop.shown = Shown::minimised;
              start.movedByWindowManager();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeDesktop desktop;
        desktop.announces = c.announces;
        if (! c.announces)
            desktop.frame = { 29, 2, 2, 2 };

        std::optional<juce::Point<int>> saved = juce::Point<int> (401, 233);
        for (int quit = 1; quit <= 3; ++quit)
        {
            SCOPED_TRACE ("quit " + std::to_string (quit));
            Start start (desktop, saved);
            ASSERT_TRUE (start.runChecks());
            ASSERT_TRUE (start.placement.isDone());
            ASSERT_EQ (desktop.framePosition(), juce::Point<int> (401, 233));

            c.whileShown (start);
            saved = start.placement.placeToSave();
            EXPECT_EQ (saved, juce::Point<int> (401, 233));
        }
    }
}

// The user shades the window (a turn of the wheel on its title bar) just as placement ends:
// after the check that finds the frame where it belongs for the last time, before the next
// look. Unshading moves nothing, so nothing tells the window to look again; the place
// placement ended at is still the one saved after a maximise and a minimise.
TEST (WindowPlacement, aWindowShadedAsPlacementEndsKeepsThePlaceItEndedAt)
{
    const juce::Point<int> place (401, 233);
    FakeDesktop desktop;
    Start start (desktop, place);
    int looksAtPlace = 0;
    desktop.afterRead = [&]
    {
        if (desktop.shown == Shown::normally && desktop.framePosition() == place
            && ++looksAtPlace == WindowPlacement::checksAtPlaceToFinish)
            desktop.shown = Shown::shaded;
    };
    ASSERT_TRUE (start.runChecks());
    ASSERT_TRUE (start.placement.isDone());
    ASSERT_EQ (desktop.shown, Shown::shaded);
    desktop.afterRead = nullptr;

    desktop.shown = Shown::normally;
    start.runChecks();
    desktop.inside = { 1, 39, 1598, 1142 };
    desktop.shown = Shown::maximised;
    start.movedByWindowManager();
    desktop.shown = Shown::minimised;
    start.movedByWindowManager();
    EXPECT_EQ (start.placement.placeToSave(), place);
}

// On a busy machine placement can still be under way when the user maximises and minimises
// the window and quits: the place saved is the place it was heading for, not that place kept
// within the work area for a window the size of the maximised one.
TEST (WindowPlacement, aQuitWhilePlacementIsUnderWaySavesThePlaceItWasHeadingFor)
{
    const juce::Point<int> place (401, 233);
    FakeDesktop desktop;
    Start start (desktop, place);
    start.now += WindowPlacement::checkIntervalMs;
    ASSERT_TRUE (start.placement.check (start.now));
    ASSERT_FALSE (start.placement.isDone());

    desktop.framework = desktop.inside = { 1, 39, 1598, 1142 };
    desktop.shown = Shown::maximised;
    start.placement.windowMovedOrResized();
    start.now += WindowPlacement::checkIntervalMs;
    start.placement.check (start.now);
    desktop.shown = Shown::minimised;
    start.now += WindowPlacement::checkIntervalMs;
    start.placement.check (start.now);
    ASSERT_FALSE (start.placement.isDone());
    EXPECT_EQ (start.placement.placeToSave(), place);

    // Still so once placement has ended at its time limit.
    start.runChecks (WindowPlacement::placementTimeLimitMs / WindowPlacement::checkIntervalMs + 1);
    ASSERT_TRUE (start.placement.isDone());
    EXPECT_EQ (start.placement.placeToSave(), place);
}

TEST (WindowPlacement, aPlaceTheUserGaveTheWindowIsKeptOnceItStays)
{
    FakeDesktop desktop;
    Start start (desktop, juce::Point<int> (401, 233));
    ASSERT_TRUE (start.runChecks());

    // Dragged by its title bar, then minimised: the place it was dragged to is saved.
    desktop.inside.setPosition (601, 120);
    start.movedByWindowManager();
    desktop.shown = Shown::minimised;
    EXPECT_EQ (start.placement.placeToSave(), juce::Point<int> (600, 100));

    // A move that the window manager undoes before the next check is not kept.
    desktop.shown = Shown::normally;
    start.placement.windowMovedOrResized();
    desktop.inside.setPosition (11, 20);
    start.now += WindowPlacement::checkIntervalMs;
    EXPECT_TRUE (start.placement.check (start.now)) << "a place is recorded only once it stays";
    desktop.shown = Shown::minimised;
    start.runChecks();
    EXPECT_EQ (start.placement.placeToSave(), juce::Point<int> (600, 100));
}

TEST (WindowPlacement, learnsWhereMovesLandWhereTheWindowManagerAnnouncesNoFrame)
{
    // twm puts the inside 27 pixels below the place a plain move names; its frame is 29
    // pixels high at the top and 2 wide at the sides.
    FakeDesktop desktop;
    desktop.announces = false;
    desktop.frame = { 29, 2, 2, 2 };
    desktop.framed = false;
    WindowPlacement placement (desktop, juce::Point<int> (401, 233));
    placement.start (0);
    EXPECT_TRUE (placement.check (20));
    EXPECT_EQ (placement.getState(), WindowPlacement::State::waitingForFrame);

    Start start (desktop, juce::Point<int> (401, 233));
    start.runChecks (3);
    EXPECT_EQ (start.placement.getState(), WindowPlacement::State::learningWhereMovesLand);
    EXPECT_EQ (desktop.plainMoves, 1) << "asked once the window stood still";

    ASSERT_TRUE (start.runChecks());
    EXPECT_EQ (start.placement.getState(), WindowPlacement::State::placed);
    EXPECT_EQ (desktop.plainMoves, 1);
    ASSERT_TRUE (desktop.announced.has_value());
    EXPECT_EQ (*desktop.announced, juce::BorderSize<int> (27, 0, 31 - 27, 4)) << "the same total size as the frame";
    EXPECT_TRUE (desktop.frameRequests.empty());
    EXPECT_EQ (desktop.framePosition(), juce::Point<int> (401, 233));
    EXPECT_EQ (start.placement.placeToSave(), juce::Point<int> (401, 233));
}

TEST (WindowPlacement, aWindowManagerThatKeepsTheWindowElsewhereHasItsWayAfterABoundedNumberOfRequests)
{
    struct Refusing final : WindowPlacement::Desktop
    {
        std::optional<WindowPlacement::Geometry> readGeometry() override
        {
            return WindowPlacement::Geometry { { 50, 60, 910, 732 }, frame, frame, frame, Shown::normally };
        }
        bool windowManagerAnnouncesFrames() override { return true; }
        juce::Rectangle<int> getWindowBounds() override { return { 50, 60, 910, 732 }; }
        void setWindowPosition (juce::Point<int>) override {}
        bool requestFramePlace (juce::Point<int>, juce::Point<int>) override { ++requests; return true; }
        void requestPlainMove (juce::Point<int>) override {}
        void announceFrame (juce::BorderSize<int>) override {}
        std::optional<juce::Rectangle<int>> userAreaAround (juce::Rectangle<int>) override { return juce::Rectangle<int> (0, 0, 1600, 1200); }
        std::optional<juce::Rectangle<int>> primaryUserArea() override { return juce::Rectangle<int> (0, 0, 1600, 1200); }

        juce::BorderSize<int> frame { 20, 1, 1, 1 };
        int requests = 0;
    } desktop;

    WindowPlacement placement (desktop, juce::Point<int> (401, 233));
    placement.start (0);
    juce::uint32 now = 0;
    while (placement.check (now += WindowPlacement::checkIntervalMs) && now < 100000)
    {
    }

    EXPECT_TRUE (placement.isDone());
    EXPECT_EQ (desktop.requests, WindowPlacement::maxRequests);
    EXPECT_LT (now, (juce::uint32) WindowPlacement::placementTimeLimitMs) << "it gave up before the time limit";
    EXPECT_EQ (placement.placeToSave(), juce::Point<int> (49, 40)) << "where it stands";
}
