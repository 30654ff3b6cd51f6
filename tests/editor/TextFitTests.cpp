/*
 * Checks that the editor's texts fit their places and are drawn whole. Each text is rendered
 * through test::recordText, which reports the glyphs drawn, their narrowest horizontal scale and
 * the bounds of their ink. A glyph count below the number of visible letters means letters were
 * dropped for an ellipsis, and a scale below 1 means the text was squeezed. Menus are opened
 * inside a holder component so their item components can be measured. Pixel checks compare
 * separately rendered layers for the gap between a button's text and its outline and for bold
 * weight. Most cases are repeated over several editor sizes, including the smallest and largest.
 */
#include <gtest/gtest.h>

#include "dsp/HeadphoneCorrection.h"
#include "editor/CabComponent.h"
#include "editor/QoPluginAudioProcessorEditor.h"
#include "editor/SaveAsComponent.h"
#include "editor/TopBarComponent.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"
#include "support/ComponentChildren.h"
#include "support/DataFolderFixture.h"
#include "support/GlyphRecorder.h"
#include "support/MessagePump.h"
#include "support/OpenEditor.h"
#include "support/ScopedDisplayHeight.h"
#include "support/ScopedStandaloneMode.h"
#include "support/StageModeFiles.h"
#include "processor/StageModeDocument.h"
#include "standalone/FakeAudioDevices.h"
#include "standalone/QoAudioDeviceSelectorComponent.h"
#include "standalone/QoAudioDeviceSettingsPanel.h"

#include <memory>
#include <optional>

namespace
{
/** Ink may reach this far past the edge of its place: anti-aliasing, not overflow. */
constexpr float inkTolerance = 0.5f;

// Spaces draw no glyph, so only they are left out of the count a drawing is compared with.
int visibleLetters (const juce::String& text)
{
    return text.removeCharacters (" ").length();
}

/** Checks that text was drawn whole (every letter in each of its passes, no ellipsis),
    unsqueezed, and with its ink between left and right. Bold text is drawn in two passes. */
void expectFits (const test::DrawnText& drawn, const juce::String& text, float left, float right, int passes = 1)
{
    SCOPED_TRACE (text);
    // Bold text draws each letter once per pass, so a header counts twice its letters.
    EXPECT_EQ ((int) drawn.glyphs.size(), passes * visibleLetters (text)) << "letters dropped for an ellipsis";
    // A narrowest scale below 1 would mean at least one glyph was narrowed to fit.
    EXPECT_FLOAT_EQ (drawn.narrowestScale, 1.0f) << "squeezed sideways";
    EXPECT_GE (drawn.ink.getX(), left - inkTolerance);
    EXPECT_LE (drawn.ink.getRight(), right + inkTolerance);
}

/** The sub-menu of that name in a menu, if there is one. */
std::optional<juce::PopupMenu> subMenuNamed (const juce::PopupMenu& menu, const juce::String& name)
{
    // Returns a copy of the first item with that text that has a sub-menu; a plain item of the
    // same name is skipped.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu != nullptr)
            return *it.getItem().subMenu;
    return std::nullopt;
}

// Throws because it returns a reference and has no label to return.
juce::Label& labelOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("combo box without label");
}

/** Opens menu the way box opens its own, inside a holder component (no desktop window),
    and checks that every item's text ends at least 0.3 of the item height before the
    item's right edge, whole and unsqueezed. */
void expectMenuItemsFit (juce::PopupMenu menu, juce::ComboBox& box, const juce::StringArray& mustList)
{
    auto& lookAndFeel = box.getLookAndFeel();
    juce::Component holder;
    holder.setBounds (0, 0, 1600, 1200);

    menu.setLookAndFeel (&lookAndFeel);
    // The combo box's own menu options, with a parent component, make the menu window a child of
    // holder instead of a desktop window.
    const auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, labelOf (box)).withParentComponent (&holder);
    menu.showMenuAsync (options);

    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    for (const auto& name : mustList)
        EXPECT_TRUE (texts.contains (name)) << name << " is not in the menu";

    // The opened window must be holder's only child, with one child component per menu item in
    // menu order.
    ASSERT_EQ (holder.getNumChildComponents(), 1);
    auto& window = *holder.getChildComponent (0);
    ASSERT_EQ (window.getNumChildComponents(), texts.size());

    for (int i = 0; i < texts.size(); ++i)
    {
        auto& item = *window.getChildComponent (i);
        // The gap is rounded down: a 30-pixel item leaves floor (9.0) = 9 pixels at its right.
        const auto rightGap = std::floor (0.3f * (float) item.getHeight());
        expectFits (test::recordText (item), texts[i], 0.0f, (float) item.getWidth() - rightGap);
    }

    // The menu is dismissed and its messages delivered before holder, a local, is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessages (20);
}

/** Renders an outlined text button's outline and text apart and checks, on the pixels,
    that at least one pixel of background lies between every lit pixel of the text and
    every lit pixel of the outline (anti-aliased edges included). */
void expectBackgroundBetweenTextAndOutline (juce::TextButton& button)
{
    auto& lookAndFeel = button.getLookAndFeel();
    // Outline and text are drawn into separate transparent images of the button's size so their
    // pixels can be told apart.
    juce::Image outline (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Image text (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (outline);
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
    }
    {
        juce::Graphics g (text);
        lookAndFeel.drawButtonText (g, button, false, false);
    }

    // A pixel counts as lit when it lies inside the image and has any alpha, so faint anti-aliased
    // edges count too.
    const auto lit = [] (const juce::Image& image, int x, int y)
    { return juce::isPositiveAndBelow (x, image.getWidth()) && juce::isPositiveAndBelow (y, image.getHeight())
             && image.getPixelAt (x, y).getAlpha() > 0; };

    int textPixels = 0, touching = 0;
    for (int y = 0; y < text.getHeight(); ++y)
        for (int x = 0; x < text.getWidth(); ++x)
        {
            if (! lit (text, x, y))
                continue;
            ++textPixels;
            bool nearOutline = false;
            // Looks at the 3 × 3 block around each text pixel, so an outline pixel on it or beside
            // it, diagonals included, counts as touching.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    nearOutline = nearOutline || lit (outline, x + dx, y + dy);
            touching += nearOutline ? 1 : 0;
        }

    // At least one text pixel is required, so a button that drew no text cannot pass.
    EXPECT_GT (textPixels, 0);
    EXPECT_EQ (touching, 0) << "text pixels beside the outline";
}

struct EditorSize
{
    int width, height;
};
} // namespace

TEST (TextFit, buttonLabelMenuTooltipAndHeaderTextsFitTheirPlacesAtTheSmallestDefaultAndLargestSizes)
{
    test::installShippedContent();
    // A tall display lets the editor take the largest size tested; the width assertion below
    // catches a size that was clamped.
    const test::ScopedDisplayHeight roomyDisplay (2000);

    for (const bool standalone : { false, true })
    {
        // Standalone mode lasts for the second pass only and ends with the iteration.
        std::optional<test::ScopedStandaloneMode> standaloneMode;
        if (standalone)
            standaloneMode.emplace();

        QoPluginAudioProcessor processor;
        test::OpenEditor opened (processor);
        auto& editor = opened.get();
        auto& topBar = *test::childrenOfType<TopBarComponent> (editor).at (0);
        auto& dynControl = *test::childrenOfType<DynControlComponent> (editor).at (0);
        auto& stageMode = *test::childrenOfType<StageModeComponent> (editor).at (0);
        auto& cabCard = *test::childrenOfType<CabComponent> (editor).at (0);
        stageMode.rebuildSlotPresetMenus();

        for (const auto size : { EditorSize { 806, 620 }, EditorSize { 910, 700 }, EditorSize { 1560, 1200 } })
        {
            SCOPED_TRACE (juce::String (standalone ? "standalone " : "plug-in ") + juce::String (size.width) + " x "
                          + juce::String (size.height));
            editor.setSize (size.width, size.height);
            ASSERT_EQ (editor.getWidth(), size.width);

            // "STAGE MODE" inside the inner edge of its outline (inset 0.075 h, stroke 0.075 h).
            auto& stageButton = topBar.stageModeButton;
            // The inner edge of the outline is the inset plus half the stroke: 0.075 + 0.0375 =
            // 0.1125 of the height, 4.5 pixels on a 40-pixel button.
            const auto strokeInside = 0.1125f * (float) stageButton.getHeight();
            expectFits (test::recordText (stageButton), stageButton.getButtonText(), strokeInside,
                        (float) stageButton.getWidth() - strokeInside);
            expectBackgroundBetweenTextAndOutline (stageButton);

            // The dynamic-control targets within their column, less the label's border.
            for (auto& label : dynControl.targetLabels)
            {
                // Each target must fit between the borders the look and feel gives the label.
                const auto border = label.getLookAndFeel().getLabelBorderSize (label);
                expectFits (test::recordText (label), label.getText(), (float) border.getLeft(),
                            (float) (label.getWidth() - border.getRight()));
            }

            // The stage-mode panel's line under the tiles: edits that could not be written, or
            // a slot's preset that did not load.
            auto& notice = stageMode.getUnsavedNotice();
            const auto noticeBorder = notice.getLookAndFeel().getLabelBorderSize (notice);
            for (const auto* text : { StageModeComponent::unsavedText, PresetManager::notReadText, PresetManager::damagedText })
            {
                // Each reason is set in turn without notification, so only its drawing is tested.
                notice.setText (text, juce::dontSendNotification);
                expectFits (test::recordText (notice), text, (float) noticeBorder.getLeft(),
                            (float) (notice.getWidth() - noticeBorder.getRight()));
            }

            // Pop-up menus with the longest names of the factory content.
            auto factory = subMenuNamed (*topBar.presetBox.getRootMenu(), "Factory");
            ASSERT_TRUE (factory.has_value());
            // The listed names must appear in the menu; every item in it is then checked to fit.
            expectMenuItemsFit (*factory, topBar.presetBox, { "Dynamic_Overdrive", "Hard_Rock_Rhythm" });

            auto& slotBox = stageMode.getSlotPresetBox (0);
            auto slotFactory = subMenuNamed (*slotBox.getRootMenu(), "Factory");
            ASSERT_TRUE (slotFactory.has_value());
            expectMenuItemsFit (*slotFactory, slotBox, { "Dynamic_Overdrive" });

            expectMenuItemsFit (*cabCard.irComboBox.getRootMenu(), cabCard.irComboBox,
                                { "CHP_AmericanClassic" });

            // Tooltips in the window the look and feel sizes for them.
            QoLookAndFeel lookAndFeel;
            for (const auto& tip : topBar.buttonTooltips)
            {
                if (tip.isEmpty())
                    continue;
                const auto bounds = lookAndFeel.getTooltipBounds (tip, {}, { 0, 0, 4000, 4000 });
                const auto drawn = test::recordText (bounds.getWidth(), bounds.getHeight(), [&] (juce::Graphics& g)
                                                     { lookAndFeel.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight()); });
                SCOPED_TRACE (tip);
                EXPECT_GE (drawn.ink.getX(), -inkTolerance);
                // Only horizontal ink is checked for tooltips.
                EXPECT_LE (drawn.ink.getRight(), (float) bounds.getWidth() + inkTolerance);
            }

            // Table headers of the remote-control page, each within its column.
            auto& header = stageMode.getSettingsPanel().getTable().getHeader();
            // Only visible columns are checked; each is drawn at its own position's size, and a
            // header is drawn in two passes.
            for (int column = 0; column < header.getNumColumns (true); ++column)
            {
                const auto id = header.getColumnIdOfIndex (column, true);
                const auto name = header.getColumnName (id);
                const auto area = header.getColumnPosition (column);
                const auto drawn = test::recordText (area.getWidth(), area.getHeight(), [&] (juce::Graphics& g)
                {
                    header.getLookAndFeel().drawTableHeaderColumn (g, header, name, id, area.getWidth(), area.getHeight(),
                                                                   false, false, 0);
                });
                expectFits (drawn, name, 0.0f, (float) area.getWidth(), 2);
            }
        }
    }
}

TEST (TextFit, typedNamesFitWholeWithinTheirPlaceAndLongerOnesFromTheFileStayThere)
{
    // The file may hold names longer than the panel lets anyone type.
    const auto longScene = juce::String::repeatedString ("LONG SCENE NAME ", 11) + "FROM THE STAGE-MODE FILE";   // 200 characters
    const auto longSlot = juce::String::repeatedString ("LONG SLOT ", 4);
    test::freshDataFolder (test::defaultStageModeText()
                               .replaceFirstOccurrenceOf ("\"name\": \"SCENE 1\"", "\"name\": \"" + longScene + "\"")
                               .replaceFirstOccurrenceOf ("\"slot_1_name\": \"SLOT 1\"", "\"slot_1_name\": \"" + longSlot + "\""));
    test::installShippedContent();
    const test::ScopedDisplayHeight roomyDisplay (2000);

    QoPluginAudioProcessor processor;
    test::OpenEditor opened (processor);
    auto& editor = opened.get();
    auto& stageMode = *test::childrenOfType<StageModeComponent> (editor).at (0);
    // On screen, so that a name's editor has the keyboard focus while it is typed into.
    editor.addToDesktop (0);
    editor.setVisible (true);
    stageMode.setVisible (true);

    // Ink of a name on its label, in the label's coordinates: whole or cut short, never
    // squeezed, at least minimumHeight high, between left and right.
    const auto expectWithin = [] (const test::DrawnText& drawn, float minimumHeight, float left, float right)
    {
        ASSERT_FALSE (drawn.glyphs.empty());
        EXPECT_FLOAT_EQ (drawn.narrowestScale, 1.0f) << "squeezed sideways";
        for (const auto& glyph : drawn.glyphs)
            EXPECT_GE (glyph.font.getHeight(), minimumHeight - 0.01f);
        EXPECT_GE (drawn.ink.getX(), left - inkTolerance);
        EXPECT_LE (drawn.ink.getRight(), right + inkTolerance);
    };

    for (const auto size : { EditorSize { 806, 620 }, EditorSize { 910, 700 }, EditorSize { 1560, 1200 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        editor.setSize (size.width, size.height);
        // The scene index is reset because a later step of each loop moves to scene 1;
        // stageModeChanged then reloads the texts of scene 0.
        processor.currentSceneIndex = 0;
        stageMode.stageModeChanged();

        auto& sceneLabel = stageMode.getSceneLabel();
        auto& slotLabel = stageMode.getSlotLabel (0);
        // The scene label starts at the panel's left edge, so the panel's coordinates for the
        // scene buttons also serve as the label's.
        const auto sceneLeft = (float) stageMode.getPreviousSceneButton().getRight();
        const auto sceneRight = (float) stageMode.getNextSceneButton().getX();
        // The toggle covers the start of the slot label, so the name's room starts at the toggle's
        // right edge in the label's coordinates.
        const auto slotLeft = (float) (stageMode.getSlotToggle (0).getRight() - slotLabel.getX());
        const auto slotRight = (float) slotLabel.getWidth();

        // Readable at every size: the smallest font a name gets.
        EXPECT_GE (sceneLabel.getMinimumFontHeight(), 14.0f);
        EXPECT_GE (slotLabel.getMinimumFontHeight(), 12.0f);

        // The file's long names stay in their place, cut short, and the file is not changed.
        EXPECT_EQ (sceneLabel.getText(), longScene);
        EXPECT_EQ (slotLabel.getText(), longSlot);
        // Long names may be cut short, so only font height, scale and ink bounds are checked, not
        // the glyph count.
        expectWithin (test::recordText (sceneLabel), sceneLabel.getMinimumFontHeight(), sceneLeft, sceneRight);
        expectWithin (test::recordText (slotLabel), slotLabel.getMinimumFontHeight(), slotLeft, slotRight);

        // Clicked, such a name opens in that font as well, from its first letter, and the
        // field scrolls along it to its last one.
        sceneLabel.showEditor();
        auto* longNameEditor = sceneLabel.getCurrentTextEditor();
        ASSERT_NE (longNameEditor, nullptr);
        EXPECT_EQ (longNameEditor->getText(), longScene);
        for (const auto caretAtEnd : { false, true })
        {
            SCOPED_TRACE (caretAtEnd ? "caret at the end" : "as opened");
            if (caretAtEnd)
                longNameEditor->moveCaretToEnd();
            const auto shown = test::recordText (*longNameEditor);
            // Every letter of the name is drawn in the editor, none dropped.
            ASSERT_EQ ((int) shown.glyphs.size(), visibleLetters (longScene));
            auto smallestHeight = sceneLabel.getFont().getHeight();
            for (const auto& glyph : shown.glyphs)
                smallestHeight = juce::jmin (smallestHeight, glyph.font.getHeight());
            EXPECT_GE (smallestHeight, sceneLabel.getMinimumFontHeight() - 0.01f);
            const auto& end = caretAtEnd ? shown.glyphs.back() : shown.glyphs.front();
            EXPECT_GE (end.ink.getX(), sceneLeft - inkTolerance);
            EXPECT_LE (end.ink.getRight(), sceneRight + inkTolerance);
        }
        // Discarding the editor leaves the long name, and the file below shows that opening and
        // closing it did not shorten what is stored.
        sceneLabel.hideEditor (true);
        EXPECT_EQ (sceneLabel.getText(), longScene);

        const auto stored = StageModeDocument::parse (test::stageModeFile().loadFileAsString());
        EXPECT_EQ (StageModeDocument::getSceneText (stored, 0, "name"), longScene);
        EXPECT_EQ (StageModeDocument::getSceneText (stored, 0, "slot_1_name"), longSlot);

        // A short name keeps the label's full font.
        processor.currentSceneIndex = 1;
        processor.setSceneName ("SCENE 2");
        stageMode.stageModeChanged();
        // A short name gets the full font, 0.55 of the label height: 99 for a 180-pixel label.
        EXPECT_FLOAT_EQ (sceneLabel.getFont().getHeight(), 0.55f * (float) sceneLabel.getHeight());
        expectFits (test::recordText (sceneLabel), sceneLabel.getText(), sceneLeft, sceneRight);
        for (const auto& glyph : test::recordText (sceneLabel).glyphs)
            EXPECT_FLOAT_EQ (glyph.font.getHeight(), sceneLabel.getFont().getHeight());

        // Typing more than a name takes keeps its first characters, all of them shown, while
        // typing as once saved. "W" is the widest letter.
        const struct
        {
            NameLabel& label;
            float left, right;
        } names[] = { { sceneLabel, sceneLeft, sceneRight }, { slotLabel, slotLeft, slotRight } };

        for (const auto& name : names)
        {
            // The widest letter repeated to the label's limit, followed by 5 more that must be
            // refused.
            const auto accepted = juce::String::repeatedString ("W", name.label.getMaximumLength());
            name.label.showEditor();
            auto* textEditor = name.label.getCurrentTextEditor();
            ASSERT_NE (textEditor, nullptr);
            textEditor->selectAll();
            textEditor->insertTextAtCaret (accepted + "WWWWW");
            // Pumping delivers what a key press would post, so the text has been limited by the
            // time it is checked.
            test::pumpMessages (20);   // as after a key press
            EXPECT_EQ (textEditor->getText(), accepted);
            expectFits (test::recordText (*textEditor), accepted, name.left, name.right);

            // Closing the editor keeps the text, which is stored as well as shown.
            name.label.hideEditor (false);
            EXPECT_EQ (name.label.getText(), accepted);
            expectFits (test::recordText (name.label), accepted, name.left, name.right);
        }
        // The stored scene name has exactly maximumSceneNameLength letters, so the scene label's
        // limit equals that constant.
        EXPECT_EQ (StageModeDocument::getSceneText (processor.stageModeDocument, 1, "name"),
                   juce::String::repeatedString ("W", StageModeComponent::maximumSceneNameLength));
    }
}

TEST (TextFit, theSaveAsBarsReasonsFitBesideItsButtonsAtEverySize)
{
    // The bar covers the top bar, 0.1225 of the editor's height; the editor sets this typeface.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (TextTypeface.get());
    for (const auto size : { EditorSize { 640, 493 }, EditorSize { 806, 620 }, EditorSize { 910, 700 }, EditorSize { 1560, 1200 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        SaveAsComponent dialog;
        // The bar height is truncated to an int: 0.1225 × 620 = 75.95 becomes 75.
        dialog.setSize (size.width, (int) ((float) size.height * 0.1225f));
        auto& notice = dialog.notSavedNotice;
        // The notice lies between the back button and the bar's right edge.
        EXPECT_GE (notice.getX(), dialog.backButton.getRight());
        EXPECT_LE (notice.getRight(), dialog.getWidth());

        for (const auto* reason : { TopBarComponent::unusableNameText, TopBarComponent::tooLongNameText,
                                    TopBarComponent::notWrittenText })
        {
            SCOPED_TRACE (reason);
            // Each reason is shown through the dialog's own call, then checked for whole letters,
            // horizontal fit within the border, and vertical fit.
            dialog.showNotSaved (reason);
            const auto border = notice.getLookAndFeel().getLabelBorderSize (notice);
            const auto drawn = test::recordText (notice);
            expectFits (drawn, reason, (float) border.getLeft(), (float) (notice.getWidth() - border.getRight()));
            EXPECT_GE (drawn.ink.getY(), -inkTolerance);
            EXPECT_LE (drawn.ink.getBottom(), (float) notice.getHeight() + inkTolerance);
        }
    }
}

// Why a preset did not load, on its line below the browser; why the cabinet's IR is not
// what plays, or an import failed, in the glyph's place on the card.
TEST (TextFit, thePresetAndCabinetReasonsFitTheirPlacesAtEverySize)
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (TextTypeface.get());
    QoPluginAudioProcessor processor;
    // One top bar and one cabinet card are built and then resized for every size.
    TopBarComponent topBar (processor);
    CabComponent card (processor);

    // Checks that each reason is drawn whole, unsqueezed and inside the label, both across between
    // its borders and down within its height.
    const auto expectReasonsFit = [] (juce::Label& notice, std::initializer_list<const char*> reasons)
    {
        for (const auto* reason : reasons)
        {
            notice.setText (reason, juce::dontSendNotification);
            const auto border = notice.getLookAndFeel().getLabelBorderSize (notice);
            const auto drawn = test::recordText (notice);
            EXPECT_EQ ((int) drawn.glyphs.size(), visibleLetters (reason)) << reason;
            EXPECT_FLOAT_EQ (drawn.narrowestScale, 1.0f) << reason;
            EXPECT_GE (drawn.ink.getX(), (float) border.getLeft() - inkTolerance) << reason;
            EXPECT_LE (drawn.ink.getRight(), (float) (notice.getWidth() - border.getRight()) + inkTolerance) << reason;
            EXPECT_GE (drawn.ink.getY(), -inkTolerance) << reason;
            EXPECT_LE (drawn.ink.getBottom(), (float) notice.getHeight() + inkTolerance) << reason;
        }
    };

    for (const auto size : { EditorSize { 640, 493 }, EditorSize { 806, 620 }, EditorSize { 910, 700 }, EditorSize { 1560, 1200 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        topBar.setSize (size.width, (int) ((float) size.height * 0.1225f));
        // The preset notice sits below the preset box and inside the top bar.
        EXPECT_GE (topBar.presetNotice.getY(), topBar.presetBox.getBottom());
        EXPECT_LE (topBar.presetNotice.getBottom(), topBar.getHeight());
        expectReasonsFit (topBar.presetNotice, { PresetManager::notReadText, PresetManager::damagedText,
                                                 PresetManager::goneText, PresetManager::notSavedUnreadText });

        // Card size as a share of the editor: 0.23078 × 806 ≈ 186 wide and 0.22 × 620 = 136.4,
        // truncated to 136 high.
        card.setSize ((int) ((float) size.width * 0.23078f), (int) ((float) size.height * 0.22f));
        EXPECT_GE (card.notice.getX(), card.previousButton.getRight());
        // The card's notice lies between its previous and next buttons.
        EXPECT_LE (card.notice.getRight(), card.nextButton.getX());
        expectReasonsFit (card.notice, { CabComponent::unreadText, CabComponent::notImportedText });
    }
}

TEST (TextFit, headphoneModelsFitTheirMenuAtTheSmallestDefaultAndLargestSizes)
{
    // The audio settings fill the editor below their title (0.14 of its height).
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (TextTypeface.get());
    for (const auto size : { EditorSize { 806, 534 }, EditorSize { 910, 602 }, EditorSize { 1560, 1032 } })
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        HeadphoneCorrection correction;
        std::vector<std::unique_ptr<test::FakeDeviceType>> types;
        // One fake device type with a single card gives the selector a device, so its settings
        // panel with the headphone menu is built.
        types.push_back (std::make_unique<test::FakeDeviceType> ("Fake ALSA", std::vector<test::FakeDeviceSpec> { { "Card" } }, true));
        test::FakeDeviceManager devices (std::move (types));
        QoAudioDeviceSelectorComponent selector (devices.manager, 1, 1, 2, 2, true, false, false, false, &correction);
        selector.setSize (size.width, size.height);

        auto& combo = *dynamic_cast<QoAudioDeviceSettingsPanel&> (*selector.audioDeviceSettingsComp).headphoneDropDown;
        // The brand sub-menu must exist, and it must list the named model.
        auto brand = subMenuNamed (*combo.getRootMenu(), "SENNHEISER");
        ASSERT_TRUE (brand.has_value());
        expectMenuItemsFit (*brand, combo, { "HD280 PRO" });
    }
}

TEST (TextFit, tooltipsAndTableHeadersDrawInBold)
{
    // Bold strokes light clearly more of the image than the same text in the regular weight.
    const auto inkOver = [] (const juce::Image& image, juce::Colour background)
    {
        // Adds up how much brighter each pixel is than the background, ignoring darker pixels, as
        // a measure of ink.
        double sum = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += juce::jmax (0.0f, image.getPixelAt (x, y).getBrightness() - background.getBrightness());
        return sum;
    };
    const auto regularText = [] (juce::Graphics& g, const juce::String& text, float height, juce::Rectangle<float> area)
    {
        juce::AttributedString attributed (text);
        // The regular text uses a plain font of the given height, white and centred.
        attributed.setFont (juce::Font (height));
        attributed.setColour (juce::Colours::white);
        attributed.setJustification (juce::Justification::centred);
        attributed.draw (g, area);
    };

    QoLookAndFeel lookAndFeel;
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    const juce::String text ("Dynamic Control");

    juce::TableHeaderComponent header;
    header.setColour (juce::TableHeaderComponent::textColourId, juce::Colours::white);
    // The bold header and the regular reference text share a 200 × 40 image on black, with the
    // regular text 20 pixels high.
    juce::Image boldHeader (juce::Image::RGB, 200, 40, true);
    {
        juce::Graphics g (boldHeader);
        g.fillAll (juce::Colours::black);
        lookAndFeel.drawTableHeaderColumn (g, header, text, 1, 200, 40, false, false, 0);
    }
    juce::Image regularHeader (juce::Image::RGB, 200, 40, true);
    {
        juce::Graphics g (regularHeader);
        g.fillAll (juce::Colours::black);
        regularText (g, text, 20.0f, { 200.0f, 40.0f });
    }
    // Bold must light at least 1.2 times the ink of the regular weight.
    EXPECT_GT (inkOver (boldHeader, juce::Colours::black), 1.2 * inkOver (regularHeader, juce::Colours::black));

    // The tooltip and its regular reference use the bounds the look and feel gives this text, and
    // the reference uses the look and feel's tooltip font height.
    const auto bounds = lookAndFeel.getTooltipBounds (text, {}, { 0, 0, 1000, 1000 });
    juce::Image boldTip (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (boldTip);
        lookAndFeel.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
    }
    juce::Image regularTip (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (regularTip);
        g.fillAll (BackgroundColour);
        regularText (g, text, QoLookAndFeel::tooltipFontHeight, bounds.withZeroOrigin().toFloat());
    }
    // Both tooltip images are measured against the same background colour, so they are compared on
    // the same terms.
    EXPECT_GT (inkOver (boldTip, BackgroundColour), 1.2 * inkOver (regularTip, BackgroundColour));
}
