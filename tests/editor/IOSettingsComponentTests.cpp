/*
 * Checks IOSettingsComponent, the frame around the audio settings: its title and close button, how
 * setSize places the title, the close button and the content, and what closing does to the
 * content. The frame owns its content through a std::unique_ptr that the test fills and adds as a
 * child. Closing hides the frame and detaches the content without destroying it; only replacing
 * the pointer destroys it, and TrackedContent counts when that happens.
 */
#include "editor/IOSettingsComponent.h"
#include "processor/QoPluginAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** Counts its own deletion, so a test can tell whether the frame let go of it. */
struct TrackedContent final : juce::Component
{
    explicit TrackedContent (int& deletionsToCount) : deletions (deletionsToCount) {}
    ~TrackedContent() override { ++deletions; }
    // Held by reference, so each destruction shows up in the test's own counter.
    int& deletions;
};
} // namespace

TEST (IOSettingsComponent, layoutFollowsTheFrameSize)
{
    QoPluginAudioProcessor processor;
    IOSettingsComponent frame (processor);
    EXPECT_EQ (frame.titleLabel.getText(), "AUDIO SETTINGS");
    EXPECT_EQ (frame.closeButton.getComponentID(), "icn");
    EXPECT_EQ (frame.closeButton.getTooltip(), "Close");

    int deletions = 0;
    frame.content = std::make_unique<TrackedContent> (deletions);
    frame.addAndMakeVisible (frame.content.get());

    // Both sizes keep the 1.3 ratio. In each, the title row is 14% of the height (98 of 700, 140
    // of 1000), and the font is 0.7 of that row (68.6, 98). The close button is half the row (49,
    // 70) and is inset a quarter of it (24, 35). The content fills the rest.
    struct Case { int w, h; juce::Rectangle<int> title, close, content; float font; };
    for (const auto& c : { Case { 910, 700, { 0, 0, 910, 98 }, { 24, 24, 49, 49 }, { 0, 98, 910, 602 }, 68.6f },
                           Case { 1300, 1000, { 0, 0, 1300, 140 }, { 35, 35, 70, 70 }, { 0, 140, 1300, 860 }, 98.0f } })
    {
        frame.setSize (c.w, c.h);
        EXPECT_EQ (frame.titleLabel.getBounds(), c.title) << c.w;
        EXPECT_NEAR (frame.titleLabel.getFont().getHeight(), c.font, 1.0e-3f) << c.w;
        EXPECT_EQ (frame.closeButton.getBounds(), c.close) << c.w;
        EXPECT_EQ (frame.contentArea, c.content.toFloat()) << c.w;
        EXPECT_EQ (frame.content->getBounds(), c.content) << c.w;
    }
}

TEST (IOSettingsComponent, closingHidesTheFrameAndKeepsTheContentUntilItIsReplaced)
{
    QoPluginAudioProcessor processor;
    juce::Component editor;
    IOSettingsComponent frame (processor);
    editor.addChildComponent (frame);
    frame.setSize (910, 700);

    int deletions = 0;
    frame.content = std::make_unique<TrackedContent> (deletions);
    frame.addAndMakeVisible (frame.content.get());
    frame.setVisible (true);

    // Closing detaches the content from the frame's children but leaves the unique_ptr holding it,
    // so nothing is deleted yet.
    frame.closeButton.onClick();
    EXPECT_FALSE (frame.isVisible());
    EXPECT_EQ (frame.getIndexOfChildComponent (frame.content.get()), -1);
    EXPECT_EQ (deletions, 0) << "closing keeps the selector alive";

    // Assigning new content resets the unique_ptr, which is the only step that destroys the old
    // one.
    frame.content = std::make_unique<TrackedContent> (deletions);
    EXPECT_EQ (deletions, 1) << "the next opening replaces it";

    frame.closeIoSettings();
    EXPECT_FALSE (frame.isVisible()) << "closing a frame whose content is not shown is harmless";
}
