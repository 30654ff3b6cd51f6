#include <gtest/gtest.h>

#include "editor/QoPluginAudioProcessorEditor.h"
#include "processor/ParameterIds.h"
#include "processor/QoPluginAudioProcessor.h"
#include "standalone/X11DesktopWindow.h"
#include "support/DataFolderFixture.h"
#include "support/GlyphRecorder.h"
#include "support/MessagePump.h"
#include "support/OpenEditor.h"
#include "support/ProcessorFixture.h"
#include "support/ScopedDisplayHeight.h"
#include "support/ScopedWorkArea.h"
#include "support/X11FrameWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{
/** The first direct child of the editor of type T. */
template <typename T>
T& childOf (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<T*> (child))
            return *typed;

    ADD_FAILURE() << "no child of the requested type";
    throw std::runtime_error ("missing child");
}

/** The editor's four page buttons, Tuner, Home, Mod, Echo. */
std::vector<juce::TextButton*> pageButtonsOf (juce::Component& editor)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    return buttons;
}

/** Pixels of the editor's own painting at the given display scale, through paint (its
    image) or drawn straight. */
juce::Image editorPanels (QoPluginAudioProcessorEditor& editor, float scale, bool direct)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (direct)
        editor.paintPanels (g);
    else
        editor.paint (g);
    return image;
}

/** Number of pixels that differ (-1 for images of different sizes); the first one is
    reported. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pixelsB (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pixelsA.getPixelColour (x, y) != pixelsB.getPixelColour (x, y) && count++ == 0)
                ADD_FAILURE() << "first difference at " << x << "," << y << ": " << pixelsA.getPixelColour (x, y).toString()
                              << " instead of " << pixelsB.getPixelColour (x, y).toString();
    return count;
}

/** Counts the repaints that a component and its children ask for; a repaint otherwise
    reaches the window's peer, which tests have not got. */
struct RepaintRequests final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate ({}); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
};

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::switchEverythingOff (processor);
        test::setParameter (processor, ParameterIds::fxVisible, 1.0f);
        processor.currentPage = 1;
    }

    /** Clicks page button k and waits for the asynchronous page change. */
    void clickPage (QoPluginAudioProcessorEditor& editor, int k)
    {
        pageButtonsOf (editor)[(size_t) k]->triggerClick();
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.currentPage == k; }, 3000)) << "page " << k;
    }

    // Whatever the test display, the editor fits unless a test says otherwise.
    test::ScopedDisplayHeight roomyDisplay { 2000 };
    QoPluginAudioProcessor processor;
};

TEST_F (EditorTest, LaysOutEveryPanelInProportionAtTheDefaultSize)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();
    ASSERT_EQ (editor.getWidth(), 910);
    ASSERT_EQ (editor.getHeight(), 700);

    using R = juce::Rectangle<int>;
    EXPECT_EQ (childOf<TopBarComponent> (editor).getBounds(), R (0, 0, 910, 85));
    EXPECT_EQ (childOf<AmpComponent> (editor).getBounds(), R (10, 85, 890, 329));
    EXPECT_EQ (childOf<BottomBarComponent> (editor).getBounds(), R (0, 578, 910, 122));
    EXPECT_EQ (childOf<IOSettingsComponent> (editor).getBounds(), R (0, 0, 910, 700));
    EXPECT_EQ (childOf<StageModeComponent> (editor).getBounds(), R (10, 10, 890, 404));
    EXPECT_EQ (childOf<DynControlComponent> (editor).getBounds(), R (10, 10, 890, 404));

    EXPECT_EQ (childOf<CompComponent> (editor).getBounds(), R (10, 424, 210, 154));
    EXPECT_EQ (childOf<OverdriveComponent> (editor).getBounds(), R (230, 424, 450, 154));
    EXPECT_EQ (childOf<CabComponent> (editor).getBounds(), R (690, 424, 210, 154));

    const auto buttons = pageButtonsOf (editor);
    ASSERT_EQ (buttons.size(), 4u);
    const int expectedX[] = { 359, 408, 457, 506 };
    const char* names[] = { "Tuner", "Home", "Mod", "Echo" };
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (buttons[k]->getBounds(), R (expectedX[k], 589, 45, 45)) << k;
        EXPECT_EQ (buttons[k]->getTooltip(), names[k]);
    }

    // The other pages' cards get their bounds when their page is shown.
    clickPage (editor, 2);
    EXPECT_EQ (childOf<ChorusComponent> (editor).getBounds(), R (10, 424, 437, 154));
    EXPECT_EQ (childOf<PhaserComponent> (editor).getBounds(), R (463, 424, 437, 154));
    clickPage (editor, 3);
    EXPECT_EQ (childOf<DelayComponent> (editor).getBounds(), R (10, 424, 670, 154));
    EXPECT_EQ (childOf<ReverbComponent> (editor).getBounds(), R (690, 424, 210, 154));
    clickPage (editor, 0);
    EXPECT_EQ (childOf<TunerComponent> (editor).getBounds(), R (10, 424, 890, 154));
}

TEST_F (EditorTest, PagesFollowFxVisibleInBothDirections)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();

    const auto visiblePage = [&]
    {
        const bool home = childOf<CompComponent> (editor).isVisible();
        EXPECT_EQ (childOf<OverdriveComponent> (editor).isVisible(), home);
        EXPECT_EQ (childOf<CabComponent> (editor).isVisible(), home);
        const bool mod = childOf<ChorusComponent> (editor).isVisible();
        EXPECT_EQ (childOf<PhaserComponent> (editor).isVisible(), mod);
        const bool echo = childOf<DelayComponent> (editor).isVisible();
        EXPECT_EQ (childOf<ReverbComponent> (editor).isVisible(), echo);
        const bool tuner = childOf<TunerComponent> (editor).isVisible();
        EXPECT_EQ (home + mod + echo + tuner, 1) << "exactly one page shows";
        return tuner ? 0 : home ? 1 : mod ? 2 : 3;
    };

    EXPECT_EQ (visiblePage(), 1);

    // A click goes through the parameter, so hosts and remote actions see it.
    for (const int page : { 2, 3, 0, 1 })
    {
        clickPage (editor, page);
        EXPECT_EQ (processor.parameters.getRawParameterValue (ParameterIds::fxVisible)->load(), (float) page);
        EXPECT_EQ (visiblePage(), page);
    }

    // A change from the host (or the tuner action) switches the page the other way.
    for (const int page : { 0, 3, 2 })
    {
        test::setParameter (processor, ParameterIds::fxVisible, (float) page);
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return processor.currentPage == page; }, 3000));
        EXPECT_EQ (visiblePage(), page);
    }

    // The overlays and bars are never touched by a page change.
    EXPECT_TRUE (childOf<TopBarComponent> (editor).isVisible());
    EXPECT_FALSE (childOf<StageModeComponent> (editor).isVisible());
}

TEST_F (EditorTest, ReopensOnTheLastPageWithoutReadingFxVisible)
{
    {
        test::OpenEditor open (processor);
        clickPage (open.get(), 2);
    }

    // While closed, the page lives in the processor.
    test::OpenEditor reopened (processor);
    EXPECT_TRUE (childOf<ChorusComponent> (reopened.get()).isVisible());
    EXPECT_FALSE (childOf<CompComponent> (reopened.get()).isVisible());
}

TEST_F (EditorTest, SizeStaysWithinLimitsAtTheFixedRatio)
{
    auto open = std::make_unique<test::OpenEditor> (processor);
    auto& editor = open->get();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.3);
    EXPECT_EQ (constrainer->getMinimumWidth(), 806);
    EXPECT_EQ (constrainer->getMinimumHeight(), 620);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1560);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1200);
    EXPECT_TRUE (editor.isResizable()) << "hosts may resize the plug-in";

    struct Case
    {
        juce::Rectangle<int> asked, expected;
    };
    const Case cases[] = {
        { { 0, 0, 3000, 3000 }, { 0, 0, 1560, 1200 } },
        { { 0, 0, 100, 100 }, { 0, 0, 806, 620 } },
        { { 0, 0, 1300, 1000 }, { 0, 0, 1300, 1000 } },
    };
    for (const auto& c : cases)
    {
        editor.setBoundsConstrained (c.asked);
        EXPECT_EQ (editor.getBounds(), c.expected) << c.asked.toString();
    }

    open.reset();
    test::ScopedStandaloneMode standalone;
    test::OpenEditor standaloneEditor (processor);
    EXPECT_FALSE (standaloneEditor.get().isResizable()) << "the standalone window follows the editor";
}

TEST_F (EditorTest, SizeIsStoredOnCloseAndReopened)
{
    {
        test::OpenEditor open (processor);
        EXPECT_EQ (open.get().getBounds(), juce::Rectangle<int> (0, 0, 910, 700));
        open.get().setSize (1000, 769);
    }
    EXPECT_EQ (processor.windowWidth, 1000);
    EXPECT_EQ (processor.windowHeight, 769);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("windowWidth"), 1000);
    EXPECT_EQ (xml->getIntAttribute ("windowHeight"), 769);

    test::OpenEditor reopened (processor);
    EXPECT_EQ (reopened.get().getWidth(), 1000);
    EXPECT_EQ (reopened.get().getHeight(), 769);
}

TEST_F (EditorTest, ShrinksToFitASmallDisplay)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display";

    const test::ScopedDisplayHeight small (700);
    EXPECT_EQ (QoPluginAudioProcessorEditor::getMaxEditorHeight (*std::make_unique<juce::Component>()), 602);

    test::OpenEditor open (processor);
    EXPECT_EQ (open.get().getWidth(), 782);
    EXPECT_EQ (open.get().getHeight(), 602);

    // A host that sizes it up again gets it shrunk again; the layout follows the new size.
    open.get().setSize (910, 700);
    EXPECT_EQ (open.get().getHeight(), 602);
    EXPECT_EQ (childOf<TopBarComponent> (open.get()).getBounds(), juce::Rectangle<int> (0, 0, 782, 73));
}

TEST_F (EditorTest, CardPanelsAreDarkerWhileTheirEffectIsOff)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();

    // A point inside the compressor card's panel, clear of its controls.
    const auto cardBounds = childOf<CompComponent> (editor).getBounds();
    const juce::Point<int> probe (cardBounds.getX() + 3, cardBounds.getCentreY());

    const auto panelColourAtProbe = [&]
    {
        auto image = editor.createComponentSnapshot (editor.getLocalBounds(), false);
        return image.getPixelAt (probe.x, probe.y).getARGB();
    };

    EXPECT_EQ (panelColourAtProbe(), 0xFF282829u);
    test::setParameter (processor, ParameterIds::isCompOn, 1.0f);
    EXPECT_EQ (panelColourAtProbe(), 0xFF313132u);
}

TEST_F (EditorTest, TopBarActionsShowTheirOverlays)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();
    auto& topBar = childOf<TopBarComponent> (editor);

    EXPECT_FALSE (childOf<DynControlComponent> (editor).isVisible());
    topBar.onDynamicControlClicked();
    EXPECT_TRUE (childOf<DynControlComponent> (editor).isVisible());

    EXPECT_FALSE (childOf<StageModeComponent> (editor).isVisible());
    topBar.onStageModeClicked();
    EXPECT_TRUE (childOf<StageModeComponent> (editor).isVisible());

    // Outside the standalone program there are no devices to show.
    topBar.onAudioSettingsClicked();
    EXPECT_FALSE (childOf<IOSettingsComponent> (editor).isVisible());
}
TEST_F (EditorTest, AroundAnOpenOverlayOnlyTheEditorsOwnPaintingShows)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();
    auto& topBar = childOf<TopBarComponent> (editor);

    struct Overlay
    {
        const char* name;
        std::function<void()> show;
        juce::Component& panel;
    };
    const Overlay overlays[] = {
        { "stage mode", [&] { topBar.onStageModeClicked(); }, childOf<StageModeComponent> (editor) },
        { "dynamic control", [&] { topBar.onDynamicControlClicked(); }, childOf<DynControlComponent> (editor) },
    };

    for (const auto size : { juce::Point<int> (806, 620), juce::Point<int> (910, 700), juce::Point<int> (1560, 1200) })
    {
        editor.setSize (size.x, size.y);
        for (const auto& overlay : overlays)
        {
            SCOPED_TRACE (juce::String (overlay.name) + " at " + size.toString());
            overlay.show();
            ASSERT_TRUE (overlay.panel.isVisible());

            const auto shown = editor.createComponentSnapshot (editor.getLocalBounds(), true);
            const auto own = editorPanels (editor, 1.0f, true);

            // Everything above the overlay's bottom that its rounded shape leaves open (the
            // strips along its edges and its corners), less a pixel for its anti-aliased edge.
            const auto bounds = overlay.panel.getBounds();
            juce::Path covered;
            covered.addRoundedRectangle (bounds.toFloat().expanded (1.0f), 0.01181f * (float) bounds.getWidth() + 1.0f);
            const juce::Image::BitmapData shownPixels (shown, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData ownPixels (own, juce::Image::BitmapData::readOnly);
            juce::RectangleList<int> foreign;
            for (int y = 0; y < bounds.getBottom(); ++y)
                for (int x = 0; x < editor.getWidth(); ++x)
                    if (! covered.contains ((float) x + 0.5f, (float) y + 0.5f)
                        && shownPixels.getPixelColour (x, y) != ownPixels.getPixelColour (x, y))
                        foreign.add ({ x, y, 1, 1 });

            EXPECT_TRUE (foreign.isEmpty()) << foreign.getNumRectangles() << " pixels within "
                                            << foreign.getBounds().toString();
            overlay.panel.setVisible (false);
        }
    }
}

// Tooltips follow the real pointer and show only while the window is the active one: the
// test runs on a private display of its own, where no other test moves the pointer or takes
// the focus.
struct EditorUnderWindowManager : EditorTest
{
};

// The framework takes the whole display for a display's usable area on Linux: the panels and
// task bars that the window manager keeps free must be taken off as well.
TEST_F (EditorUnderWindowManager, NeverGrowsTallerThanTheWorkAreaTheWindowManagerLeaves)
{
    const test::ScopedWorkArea withPanels ({ 0, 26, 1600, 1000 });
    processor.windowWidth = 1560;
    processor.windowHeight = 1200;

    test::OpenEditor open (processor);
    EXPECT_EQ (QoPluginAudioProcessorEditor::getMaxEditorHeight (open.get()), 860);
    EXPECT_EQ (open.get().getHeight(), 860);
    EXPECT_EQ (open.get().getWidth(), 1118);
}

TEST_F (EditorUnderWindowManager, TooltipsNameTheIconButtonsTheMouseRestsOn)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();
    editor.setTopLeftPosition (40, 40);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_NE (editor.getPeer(), nullptr);
    auto& topBar = childOf<TopBarComponent> (editor);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();

    // The pointer onto a point of the editor where the X server has the window (a window
    // manager that announces no frame leaves the framework's idea of the place behind).
    const auto pointAt = [&] (juce::Point<int> position)
    {
        const auto inside = X11DesktopWindow::getInsideBounds (*editor.getPeer());
        mouse.setScreenPosition ((inside.has_value() ? inside->getPosition() + position : editor.localPointToGlobal (position)).toFloat());
    };

    // Tooltips show while the program's window is the active one. The focus is let go and
    // asked for again, with the pointer over the window (where focus follows the pointer),
    // until the window has it and knows: a window manager can hand it the focus before the
    // framework listens for the news.
    const auto makeActive = [&]
    {
        return test::pumpMessagesUntil ([&]
        {
            if (juce::Process::isForegroundProcess())
                return true;
            pointAt (editor.getLocalBounds().getCentre());
            test::releaseInputFocus();
            editor.getPeer()->grabFocus();
            return false;
        }, 5000);
    };
    ASSERT_TRUE (makeActive());

    // The letters the tooltip shown on the desktop draws; empty while none is shown.
    const auto shownTip = []
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)); tip != nullptr && tip->isVisible())
                return test::textOf (test::recordText (*tip));
        return juce::String();
    };

    // The mouse moves onto the middle of the component, as the window system reports it to
    // the window, and there its buttons go through the given states (none: it rests).
    const auto mouseOn = [&] (juce::Component& component, std::initializer_list<juce::ModifierKeys> buttonStates)
    {
        const auto position = editor.getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        pointAt (position.roundToInt());
        for (const auto buttons : buttonStates)
            editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    const auto restOn = [&] (juce::Component& component) { mouseOn (component, { {} }); };

    // Rests on the component until a tip starting with the text shows. The pointer follows
    // the window while it waits: a window manager may still move a window it has just
    // mapped, after the pointer was put onto it.
    const auto tipShowsResting = [&] (juce::Component& component, const char* tipStart)
    {
        return test::pumpMessagesUntil ([&]
        {
            restOn (component);
            return shownTip().startsWith (tipStart);
        }, 3000);
    };

    EXPECT_TRUE (tipShowsResting (topBar.saveButton, "Save")) << shownTip();

    // The preset box and STAGE MODE have none.
    for (auto* component : std::initializer_list<juce::Component*> { &topBar.presetBox, &topBar.stageModeButton })
    {
        restOn (*component);
        test::pumpMessages (1000);
        EXPECT_EQ (shownTip(), juce::String());
    }

    // A click on "?" opens the guide in a browser. While the program stays the active one, the
    // mouse resting on "?" shows its tip; a click there hides it and holds it back while the
    // pointer stays where it was pressed, and once the pointer has left, resting on "?" shows
    // it again.
    int guidesOpened = 0;
    bool guideTakesTheFocus = false;
    topBar.launchUrl = [&] (const juce::URL&)
    {
        ++guidesOpened;
        if (guideTakesTheFocus)
            test::releaseInputFocus();
        return true;
    };
    ASSERT_TRUE (makeActive());
    EXPECT_TRUE (tipShowsResting (topBar.userManualButton, "User")) << shownTip();
    mouseOn (topBar.userManualButton, { juce::ModifierKeys::leftButtonModifier, {} });
    EXPECT_EQ (guidesOpened, 1);
    test::pumpMessages (1500);
    EXPECT_EQ (shownTip(), juce::String()) << "no tip over the button just clicked";
    EXPECT_TRUE (juce::Process::isForegroundProcess()) << "the program was not the active one, where no tip shows anyway";
    EXPECT_TRUE (tipShowsResting (topBar.saveButton, "Save")) << shownTip();
    EXPECT_TRUE (tipShowsResting (topBar.userManualButton, "User")) << shownTip();

    // When the guide takes the focus: back in the window, the mouse resting on "?" once more,
    // where it was clicked, shows its tip again.
    guideTakesTheFocus = true;
    mouseOn (topBar.userManualButton, { juce::ModifierKeys::leftButtonModifier, {} });
    EXPECT_EQ (guidesOpened, 2);
    ASSERT_TRUE (makeActive());
    EXPECT_TRUE (tipShowsResting (topBar.saveButton, "Save")) << shownTip();
    EXPECT_TRUE (tipShowsResting (topBar.userManualButton, "User")) << shownTip();
}

TEST_F (EditorTest, PanelImageKeepsTheDirectDrawingsPixelsThroughEveryChange)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();

    struct Step
    {
        const char* what;
        std::function<void()> change;
        float scale;
    };
    const std::vector<Step> steps {
        { "opened on Home", [] {}, 1.0f },
        { "compressor switched on", [&] { test::setParameter (processor, ParameterIds::isCompOn, 1.0f); }, 1.0f },
        { "Mod page", [&] { clickPage (editor, 2); }, 1.0f },
        { "chorus switched on", [&] { test::setParameter (processor, ParameterIds::isChorusOn, 1.0f); }, 1.0f },
        { "Echo page", [&] { clickPage (editor, 3); }, 1.0f },
        { "Tuner page", [&] { clickPage (editor, 0); }, 1.0f },
        { "largest size", [&] { editor.setSize (1560, 1200); }, 1.0f },
        { "Home at the smallest size", [&] { clickPage (editor, 1); editor.setSize (806, 620); }, 1.0f },
        { "display scale 2", [] {}, 2.0f },
    };

    auto lastRenders = editor.getPaintCounts().panelRenders;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();

        const auto cached = editorPanels (editor, step.scale, false);
        EXPECT_EQ (differingPixels (cached, editorPanels (editor, step.scale, true)), 0);

        // Drawn once for the change, and not again for a repaint without one.
        EXPECT_EQ (editor.getPaintCounts().panelRenders, lastRenders + 1);
        editorPanels (editor, step.scale, false);
        EXPECT_EQ (editor.getPaintCounts().panelRenders, lastRenders + 1);
        lastRenders = editor.getPaintCounts().panelRenders;
    }
}

TEST_F (EditorTest, MeterAndTunerRepaintsDoNotDrawThePanelsAgain)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();
    juce::Image screen (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    // What a repaint of one component's area paints, as the window's peer does it.
    const auto repaintAreaOf = [&] (juce::Component& child)
    {
        juce::Graphics g (screen);
        g.reduceClipRegion (editor.getLocalArea (&child, child.getLocalBounds()));
        editor.paintEntireComponent (g, false);
    };

    repaintAreaOf (editor);
    const auto opened = editor.getPaintCounts();

    // The meters cover their area: the editor behind them is not painted at all.
    for (auto& meter : childOf<BottomBarComponent> (editor).meters)
    {
        meter.clipVisible = true;
        meter.clipHoldCount = MeterComponent::clipHoldPaints;
        repaintAreaOf (meter);
        EXPECT_EQ (meter.clipHoldCount, MeterComponent::clipHoldPaints - 1) << "the meter itself was painted";
    }
    EXPECT_EQ (editor.getPaintCounts().paints, opened.paints);

    // The tuner's note display shows the panel through: it is painted from the image.
    clickPage (editor, 0);
    repaintAreaOf (editor);
    const auto tunerShown = editor.getPaintCounts();
    auto& sphere = childOf<TunerComponent> (editor).sphere;
    for (const auto cents : { -20.0f, 0.0f, 20.0f })
    {
        sphere.setNote ("E", false, cents);
        repaintAreaOf (sphere);
    }
    EXPECT_EQ (editor.getPaintCounts().paints, tunerShown.paints + 3);
    EXPECT_EQ (editor.getPaintCounts().panelRenders, tunerShown.panelRenders);
}
TEST_F (EditorTest, PaintingWithNothingChangedAsksForNoFurtherPaint)
{
    test::OpenEditor open (processor);
    auto& editor = open.get();
    editor.setVisible (true);
    juce::Image screen (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    // A paint that changes what it paints (a colour set one way, then the other) makes the
    // window paint again and again while nothing happens.
    const auto showAndCheck = [&] (const char* what)
    {
        {
            juce::Graphics g (screen);
            editor.paintEntireComponent (g, false);
        }
        auto* requests = new RepaintRequests();
        editor.setCachedComponentImage (requests);
        {
            juce::Graphics g (screen);
            editor.paintEntireComponent (g, false);
        }
        EXPECT_TRUE (requests->areas.isEmpty()) << what << ": " << requests->areas.getBounds().toString();
        editor.setCachedComponentImage (nullptr);
    };

    test::setParameter (processor, ParameterIds::isAmpOn, 1.0f);
    for (int page : { 1, 0, 2, 3 })
    {
        clickPage (editor, page);
        showAndCheck (("page " + juce::String (page)).toRawUTF8());
    }

    auto& topBar = childOf<TopBarComponent> (editor);
    topBar.onStageModeClicked();
    showAndCheck ("stage mode");
    childOf<StageModeComponent> (editor).setVisible (false);
    topBar.onDynamicControlClicked();
    showAndCheck ("dynamic control");
}

TEST (EditorInAHost, aFreshInstanceShowsItsPresetsPlainNameUntilAnEdit)
{
    // Ardour runs at 120 beats per minute, the Default preset's delay at 100 with tempo sync
    // on: the delay plays at the host's tempo, and opening the editor changes nothing.
    test::ScopedDisplayHeight roomyDisplay { 2000 };
    const auto folders = test::installShippedContent();
    QoPluginAudioProcessor processor;
    processor.hostBpm = 120;
    processor.hasHostTempo = true;
    test::OpenEditor open (processor);
    auto& topBar = childOf<TopBarComponent> (open.get());

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! processor.isLoadingState; }));
    test::pumpMessages (1100); // past the delay card's first tick
    EXPECT_EQ (test::valueOf (processor, ParameterIds::delayBpm), 100.0f);
    topBar.timerCallback();
    EXPECT_EQ (topBar.presetBox.getText(), "Default");

    test::setParameter (processor, ParameterIds::gain1, test::valueOf (processor, ParameterIds::gain1) + 0.1f);
    topBar.timerCallback();
    EXPECT_EQ (topBar.presetBox.getText(), "*Default");
}
} // namespace
