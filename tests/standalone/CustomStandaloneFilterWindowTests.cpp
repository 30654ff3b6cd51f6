#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/QoAudioDeviceSelectorComponent.h"
#include "standalone/X11DesktopWindow.h"
#include "editor/IOSettingsComponent.h"
#include "editor/TopBarComponent.h"
#include "processor/constants/LookConstants.h"
#include "support/ComponentChildren.h"
#include "support/MessagePump.h"
#include "support/ProcessorFixture.h"
#include "support/X11FrameWindow.h"

namespace
{
using Window = CustomStandaloneFilterWindow;
using Content = Window::MainContentComponent;
using Bar = Content::NotificationArea;

/** A main window on settings kept in memory, as the standalone program makes it. */
struct MainWindow : ::testing::Test
{
    std::unique_ptr<Window> makeWindow()
    {
        return std::make_unique<Window> ("VESKA", juce::Colours::black, &settings);
    }

    test::ScopedStandaloneMode standalone;
    juce::PropertySet settings;
};

/** A main window on a display whose window manager frames it: the tests of this fixture
    run through tests/support/with-window-manager.sh (which names the window manager in
    VESKA_TEST_WINDOW_MANAGER), and skip without it. */
struct MainWindowUnderWindowManager : MainWindow
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("VESKA_TEST_WINDOW_MANAGER", {}).isEmpty())
            GTEST_SKIP() << "needs a window manager: run through tests/support/with-window-manager.sh";
    }

    /** Makes and shows a window, and waits for the window manager's answers until the
        window is framed, placed, and the X server's bounds are those the window holds.
        Empty when no frame appeared at all. */
    std::unique_ptr<Window> showFramedWindow()
    {
        auto window = makeWindow();
        window->setVisible (true);

        if (! test::pumpMessagesUntil ([&] { return window->getNativeFrame().getTopAndBottom() > 0; }, 20000))
        {
            ADD_FAILURE() << "the window manager framed no window";
            return {};
        }

        // Framed: from here a window that does not settle where it belongs fails the test.
        test::pumpMessagesUntil ([&] { return window->isPlacementDone() && agreesWithServer (*window); }, 20000);
        return window;
    }

    /** showFramedWindow, with place saved as where the frame stood at the last quit. */
    std::unique_ptr<Window> showFramedWindowSavedAt (juce::Point<int> place)
    {
        settings.setValue ("windowX", place.x);
        settings.setValue ("windowY", place.y);
        return showFramedWindow();
    }

    /** The server's frame and bounds of the window are those the framework holds: no move
        or resize of the window is under way any more. */
    static bool agreesWithServer (Window& window)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;

        const auto extents = X11DesktopWindow::getFrameExtents (*peer);
        const auto inside = X11DesktopWindow::getInsideBounds (*peer);
        return extents.has_value() && inside.has_value() && extents->getTopAndBottom() > 0
            && *extents == window.getNativeFrame() && *inside == window.getBounds();
    }

    /** Where the server has the window manager's frame around the window (its outer corner). */
    static juce::Point<int> serverFramePosition (Window& window)
    {
        const auto frame = test::frameWindowBounds (*window.getPeer());
        return frame.has_value() ? frame->getPosition() : juce::Point<int> (-1, -1);
    }

    juce::Point<int> savedPosition() const
    {
        return Window::savedPlaceIn (&settings).value_or (juce::Point<int> (-1, -1));
    }
};

Window::DecoratorConstrainer& decoratorOf (Window& window)
{
    return dynamic_cast<Window::DecoratorConstrainer&> (*window.getConstrainer());
}
} // namespace

TEST_F (MainWindow, firstStartShowsTheBarAboveTheEditorAndUnmuteHidesItAgain)
{
    auto window = makeWindow();
    auto& content = *window->getMainContentComponent();
    auto& editor = *content.getEditor();
    const auto editorSize = editor.getLocalBounds();

    ASSERT_TRUE (content.isNotificationShown());
    EXPECT_TRUE (content.getNotificationArea().isVisible());
    EXPECT_EQ (content.getNotificationArea().getBounds(), juce::Rectangle<int> (0, 0, editorSize.getWidth(), 32));
    EXPECT_EQ (editor.getBounds(), editorSize.withY (32));
    EXPECT_EQ (content.getLocalBounds(), editorSize.withHeight (editorSize.getHeight() + 32));
    const auto windowHeight = window->getHeight();

    content.getNotificationArea().unmuteButton.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! content.isNotificationShown(); }));

    EXPECT_FALSE ((bool) window->pluginHolder->getMuteInputValue().getValue());
    EXPECT_FALSE (window->pluginHolder->muteInput.load()) << "input audio passes again";
    EXPECT_FALSE (content.getNotificationArea().isVisible());
    EXPECT_EQ (editor.getBounds(), editorSize);
    EXPECT_EQ (content.getLocalBounds(), editorSize);
    EXPECT_EQ (window->getHeight(), windowHeight - 32);

    window.reset();
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true)) << "the holder keeps the choice at quit";
}

TEST_F (MainWindow, savedUnmutedInputStartsWithoutTheBar)
{
    settings.setValue ("shouldMuteInput", false);
    auto window = makeWindow();
    auto& content = *window->getMainContentComponent();

    EXPECT_FALSE (content.isNotificationShown());
    EXPECT_EQ (content.getLocalBounds(), content.getEditor()->getLocalBounds());
    EXPECT_EQ (content.getEditor()->getPosition(), juce::Point<int>());
}

TEST_F (MainWindow, contentAndWindowFollowTheEditorsOwnSizeKeepingTheBar)
{
    auto window = makeWindow();
    auto& content = *window->getMainContentComponent();
    auto& editor = *content.getEditor();

    for (const auto& [width, height] : { std::pair { 700, 500 }, std::pair { 1000, 760 } })
    {
        editor.setSize (width, height);
        EXPECT_EQ (content.getWidth(), width);
        EXPECT_EQ (content.getHeight(), height + 32);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 32, width, height)) << "the editor keeps its size";
        const auto frame = window->getContentComponentBorder();
        EXPECT_EQ (window->getWidth(), width + frame.getLeftAndRight()) << "the window follows";
        EXPECT_EQ (window->getHeight(), height + 32 + frame.getTopAndBottom());
    }
}

TEST_F (MainWindow, decoratorKeepsTheWindowWithinTheEditorsLimitsPlusTheBar)
{
    juce::ComponentBoundsConstrainer editorLimits; // outlives the window and its editor
    auto window = makeWindow();
    auto& content = *window->getMainContentComponent();
    auto& editor = *content.getEditor();
    auto& decorator = decoratorOf (*window);

    EXPECT_EQ (decorator.getWrappedConstrainer(), editor.getConstrainer());

    const auto shownTop = decorator.getAdditionalBorder().getTop();
    content.inputMutedChanged (false);
    EXPECT_EQ (decorator.getAdditionalBorder().getTop(), shownTop - 32);
    content.inputMutedChanged (true);

    // An editor with limits of its own: a drag of the bottom-right corner to a tiny size
    // stops at the editor's minimum plus the frame and the bar, top-left held still.
    editorLimits.setSizeLimits (400, 300, 2000, 1500);
    editor.setConstrainer (&editorLimits);
    ASSERT_EQ (decorator.getWrappedConstrainer(), &editorLimits);

    const auto border = decorator.getAdditionalBorder();
    const juce::Rectangle<int> previous (100, 80, 900, 700);
    auto bounds = previous.withSize (50, 40);
    decorator.checkBounds (bounds, previous, { 0, 0, 4000, 4000 }, false, false, true, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (100, 80, 400 + border.getLeftAndRight(), 300 + border.getTopAndBottom()));
    EXPECT_GE (border.getTop(), 32);

    Window::DecoratorConstrainer empty;
    EXPECT_EQ (empty.getWrappedConstrainer(), nullptr);
    EXPECT_TRUE (empty.getAdditionalBorder().isEmpty());
}

TEST_F (MainWindow, audioSettingsShowAFreshSelectorOnTheHoldersDevicesAtEveryOpening)
{
    auto window = makeWindow();
    auto& editor = *window->getMainContentComponent()->getEditor();
    auto topBars = test::childrenOfType<TopBarComponent> (editor);
    auto frames = test::childrenOfType<IOSettingsComponent> (editor);
    ASSERT_EQ (topBars.size(), 1u);
    ASSERT_EQ (frames.size(), 1u);
    auto& frame = *frames.front();

    topBars.front()->onAudioSettingsClicked();
    ASSERT_TRUE (frame.isVisible());
    auto* first = dynamic_cast<QoAudioDeviceSelectorComponent*> (frame.content.get());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (&first->deviceManager, &window->pluginHolder->deviceManager);
    EXPECT_EQ (first->headphoneCorrection, &dynamic_cast<QoPluginAudioProcessor&> (*window->getAudioProcessor()).headphoneCorrection);
    EXPECT_EQ (first->getBounds(), frame.contentArea.toNearestInt());

    frame.closeButton.onClick();
    EXPECT_FALSE (frame.isVisible());
    const juce::Component::SafePointer<juce::Component> closed (first);
    EXPECT_NE (closed, nullptr) << "closing keeps the selector";

    topBars.front()->onAudioSettingsClicked();
    EXPECT_EQ (closed, nullptr) << "the next opening deletes the old selector";
    EXPECT_NE (frame.content, nullptr);
    EXPECT_GE (frame.getIndexOfChildComponent (frame.content.get()), 0);
}

TEST_F (MainWindow, theTitleIsAlsoTheUtf8NameThatWindowListsRead)
{
    auto window = makeWindow();
    ASSERT_NE (window->getPeer(), nullptr);
    EXPECT_EQ (X11DesktopWindow::getTitle (*window->getPeer()), "VESKA");

    const auto title = juce::String::fromUTF8 ("VESKA \xe2\x80\x93 B\xc3\xbchne \xe2\x99\xaa");
    window->setName (title);
    EXPECT_EQ (X11DesktopWindow::getTitle (*window->getPeer()), title);

    window->setResizable (! window->isResizable(), false);   // a new native window
    EXPECT_EQ (X11DesktopWindow::getTitle (*window->getPeer()), title);
}

TEST (NotificationArea, buttonSitsAtTheRightEndAndShrinksInNarrowBars)
{
    struct : juce::Button::Listener { void buttonClicked (juce::Button*) override {} } listener;
    Bar bar (&listener);
    EXPECT_EQ (bar.notification.getText(), "AUDIO INPUT IS MUTED TO AVOID FEEDBACK LOOP !!");
    EXPECT_EQ (bar.unmuteButton.getButtonText(), "UNMUTE INPUT");
    EXPECT_EQ (bar.unmuteButton.getComponentID(), "stxt");
    EXPECT_FALSE (bar.unmuteButton.getWantsKeyboardFocus());

    struct Case { int width; juce::Rectangle<int> button; };
    for (const auto& c : { Case { 910, { 787, 3, 120, 26 } }, Case { 126, { 3, 3, 120, 26 } },
                           Case { 100, { 3, 3, 94, 26 } }, Case { 4, { 1, 3, 0, 26 } } })
    {
        bar.setSize (c.width, Bar::height);
        EXPECT_EQ (bar.unmuteButton.getBounds(), c.button) << c.width;
        EXPECT_EQ (bar.notification.getBounds(), bar.getLocalBounds()) << c.width;
    }
    EXPECT_FLOAT_EQ (bar.notification.getFont().getHeight(), 25.6f);
}

// A window manager answers late and hands back sizes the window had before, or sizes of
// its own: the editor keeps its size, and the window asks for the editor's size again.
TEST_F (MainWindow, aSizeHandedBackFromOutsideLeavesTheEditorAloneAndTheWindowTakesItsOwnAgain)
{
    auto window = makeWindow();
    auto& editor = *window->getMainContentComponent()->getEditor();
    const auto editorBounds = editor.getBounds();
    const juce::Point<int> windowSize (window->getWidth(), window->getHeight());
    const auto sizeOf = [] (juce::Component& c) { return juce::Point<int> (c.getWidth(), c.getHeight()); };

    // The framework's own first content (a bar 2 pixels lower), the bare window, a larger one.
    for (const auto handedBack : { juce::Point<int> (910, 730), juce::Point<int> (128, 128), juce::Point<int> (1200, 900) })
    {
        window->setSize (handedBack.x, handedBack.y);
        EXPECT_EQ (sizeOf (*window), windowSize) << handedBack.toString();
        EXPECT_EQ (editor.getBounds(), editorBounds) << handedBack.toString();
    }

    // One that insists on a size of its own is asked a bounded number of times, then has its
    // way; the editor still keeps its size, and the window follows it again once the editor
    // changes its size (the user drags its corner).
    const juce::Point<int> insisted (900, 600);
    int requests = 0;
    for (; requests < 100; ++requests)
    {
        window->setSize (insisted.x, insisted.y);
        if (sizeOf (*window) == insisted)
            break;
    }
    EXPECT_GT (requests, 3) << "a few late answers do not stop the window asking";
    EXPECT_LT (requests, 100) << "the window keeps asking";
    EXPECT_EQ (editor.getBounds(), editorBounds);

    editor.setSize (1000, 769);
    EXPECT_EQ (sizeOf (*window), juce::Point<int> (1000, 769 + 32 + window->getContentComponentBorder().getTopAndBottom()));
}

TEST_F (MainWindow, withoutAWindowManagerPlacementEndsWithinItsTimeLimit)
{
    // Nothing frames the window on the tests' display, so placement can never be done by
    // finding the frame where it belongs: the window stops looking (and waking up) anyway.
    auto window = makeWindow();
    window->setVisible (true);
    const auto position = window->getPosition();

    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return window->isPlacementDone(); }, Window::placementTimeLimitMs + 10000));
    EXPECT_EQ (window->getPosition(), position);
}

// An X server holds coordinates of 16 bits. A place beyond them (a hand-edited settings file)
// is taken at the nearest end of that range, as any number out of its range is, and the
// window is then kept on the screen: near the end of int, the framework's arithmetic on the
// window's rectangle overflows. A place that is no number is none.
TEST_F (MainWindow, aPlaceBeyondWhatTheXServerHoldsIsTakenAtTheNearestEndOfItsRange)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    struct Case { const char* text; std::optional<int> taken; };
    const Case cases[] = {
        { "2147483647", 32767 },  { "-2147483648", -32768 }, { "99999999999999999999", 32767 },
        { "32768", 32767 },       { "-32769", -32768 },      { "40.7", 40 },
        { "west", std::nullopt }, { "", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        settings.setValue ("windowX", c.text);
        settings.setValue ("windowY", c.text);
        const auto taken = c.taken.has_value() ? std::optional<juce::Point<int>> ({ *c.taken, *c.taken }) : std::nullopt;
        EXPECT_EQ (Window::savedPlaceIn (&settings), taken);

        auto window = makeWindow();
        EXPECT_TRUE (area.contains (window->getBounds())) << window->getBounds().toString();
    }
}

// Only a place that is not there counts as none: -100, a number like any other, once meant
// "none saved" and centred the window, while -99 and -101 were kept on the screen.
TEST_F (MainWindow, onlyAnAbsentPlaceCentresTheWindowAndAnyNumberIsAPlace)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    for (const auto place : { -99, -100, -101 })
    {
        SCOPED_TRACE (place);
        settings.setValue ("windowX", place);
        settings.setValue ("windowY", place);
        EXPECT_EQ (Window::savedPlaceIn (&settings), juce::Point<int> (place, place));

        auto window = makeWindow();
        EXPECT_EQ (window->getPosition(), area.getTopLeft()) << "kept on the screen at its edge";
    }

    settings.removeValue ("windowY");
    EXPECT_FALSE (Window::savedPlaceIn (&settings).has_value()) << "half a place is none";
    auto window = makeWindow();
    EXPECT_EQ (window->getBounds().getCentre(), area.getCentre());
}

// A window manager that maximises the window (fluxbox does; openbox and icewm keep this one
// as it is) gets the editor at its own size, centred, and the place from before is saved.
TEST_F (MainWindowUnderWindowManager, aMaximisedWindowShowsTheEditorCentredAndSavesThePlaceFromBefore)
{
    const juce::Point<int> saved (300, 150);
    auto window = showFramedWindowSavedAt (saved);
    ASSERT_NE (window, nullptr);
    auto& content = *window->getMainContentComponent();
    auto& editor = *content.getEditor();
    const auto editorSize = editor.getLocalBounds();

    test::changeWindowState (*window->getPeer(), true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    if (test::pumpMessagesUntil ([&] { return window->isShownMaximised(); }, 5000))
    {
        // The window hears of its new size, and keeps it.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return content.getWidth() > editorSize.getWidth(); }, 20000))
            << "the content stays at " << content.getBounds().toString();
        test::pumpMessages (300);
        ASSERT_TRUE (window->isShownMaximised());
        EXPECT_GT (content.getWidth(), editorSize.getWidth()) << "the window stays maximised";
        EXPECT_EQ (editor.getLocalBounds(), editorSize) << "the editor keeps its size";
        const auto belowBar = content.getLocalBounds().withTrimmedTop (content.isNotificationShown() ? Bar::height : 0);
        EXPECT_LE (std::abs (editor.getBounds().getCentreX() - belowBar.getCentreX()), 1) << "centred";
        EXPECT_LE (std::abs (editor.getBounds().getCentreY() - belowBar.getCentreY()), 1) << "centred";

        // Around the editor, the program's background rather than nothing.
        const auto snapshot = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (snapshot.getPixelAt (2, content.getHeight() - 3), BackgroundColour);
        EXPECT_EQ (snapshot.getPixelAt (content.getWidth() - 3, belowBar.getCentreY()), BackgroundColour);
    }
    else
    {
        std::cout << "[ NOTE ] " << juce::SystemStats::getEnvironmentVariable ("VESKA_TEST_WINDOW_MANAGER", {})
                  << " did not maximise the window\n";
    }

    window.reset();
    EXPECT_EQ (savedPosition(), saved);
}

TEST_F (MainWindowUnderWindowManager, theSavedPositionIsTheOuterFramesAndComesBackAtEveryStart)
{
    const juce::Point<int> saved (401, 220);
    settings.setValue ("windowX", saved.x);
    settings.setValue ("windowY", saved.y);

    // Three starts that settle, then three closed as soon as the window manager has framed
    // the window: its frame is then still on its way to the saved place (twm first puts the
    // frame's inside corner there, openbox the inside), and each such quick quit must not
    // move the place.
    for (int start = 1; start <= 6; ++start)
    {
        if (start <= 3)
        {
            auto window = showFramedWindow();
            ASSERT_NE (window, nullptr);

            EXPECT_EQ (serverFramePosition (*window), saved) << "start " << start;
            EXPECT_EQ (window->getFramePosition(), saved) << "start " << start;
            EXPECT_TRUE (test::frameWindowBounds (*window->getPeer())->contains (window->getScreenBounds()))
                << "start " << start << ": the inside lies within the frame";
        }
        else
        {
            auto window = makeWindow();
            window->setVisible (true);
            ASSERT_TRUE (test::pumpMessagesUntil ([&]
            {
                return window->getPeer() != nullptr && X11DesktopWindow::isFramedByWindowManager (*window->getPeer());
            }, 20000)) << "start " << start;
        }

        EXPECT_EQ (savedPosition(), saved) << "start " << start;
    }
}

// A saved place is kept within the area that the window manager's panels leave free (fluxbox
// and icewm keep one at an edge of the screen), not merely on the screen.
TEST_F (MainWindowUnderWindowManager, aSavedPlaceIsKeptWithinTheAreaThePanelsLeaveFree)
{
    auto window = showFramedWindowSavedAt ({ 5000, 5000 });
    ASSERT_NE (window, nullptr);
    const auto frame = test::frameWindowBounds (*window->getPeer());
    ASSERT_TRUE (frame.has_value());

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto freeArea = X11DesktopWindow::getWorkArea().value_or (screen);
    EXPECT_TRUE (freeArea.contains (*frame)) << frame->toString() << " lies outside " << freeArea.toString();
}

TEST_F (MainWindowUnderWindowManager, theBarAndAResizeLeaveTheFrameWhereItIs)
{
    const juce::Point<int> saved (300, 150);
    auto window = showFramedWindowSavedAt (saved);
    ASSERT_NE (window, nullptr);

    auto& content = *window->getMainContentComponent();
    ASSERT_TRUE (content.isNotificationShown());
    EXPECT_EQ (serverFramePosition (*window), saved);

    const auto heightWithBar = window->getHeight();
    content.getNotificationArea().unmuteButton.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! content.isNotificationShown(); }));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return agreesWithServer (*window) && window->getHeight() == heightWithBar - 32; }, 20000));
    EXPECT_EQ (serverFramePosition (*window), saved) << "without the bar";

    content.getEditor()->setSize (1000, 769);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return agreesWithServer (*window) && window->getHeight() == 769; }, 20000));
    EXPECT_EQ (serverFramePosition (*window), saved) << "after a resize";

    window.reset();
    EXPECT_EQ (savedPosition(), saved);

    window = showFramedWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->getMainContentComponent()->isNotificationShown());
    EXPECT_EQ (serverFramePosition (*window), saved) << "restarted without the bar";
}

TEST_F (MainWindowUnderWindowManager, placementEndsAndAWindowTheUserMovedIsSavedWhereItStands)
{
    // A first start (centred), then a move of the frame by the window manager that the
    // window did not ask for (as when the user drags the title bar; here another program
    // asks for it), then quit: where the frame stood is what the next start gets.
    auto window = showFramedWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isPlacementDone()) << "placement ends once the frame stands where it belongs";

    const auto centred = serverFramePosition (*window);
    X11DesktopWindow::requestPlainMove (*window->getPeer(), { 300, 200 });
    // The framework may not hear of such a move at all: what is saved is read from the server.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return serverFramePosition (*window) != centred; }, 20000));
    test::pumpMessages (200);
    const auto moved = serverFramePosition (*window);
    EXPECT_LE (moved.getDistanceFrom ({ 300, 200 }), 50) << "the window manager put the frame near the place asked";
    EXPECT_EQ (window->getFramePosition(), moved);

    window.reset();
    EXPECT_EQ (savedPosition(), moved);

    window = showFramedWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (serverFramePosition (*window), moved) << "the next start";
}
