/*
 * Tests the two preset dialogs and the limit on name length. ConfirmComponent asks before a preset
 * file is deleted or replaced; setPresetToDelete or setPresetToReplace sets its message, its OK
 * text and its file, and shows it. SaveAsComponent takes a name and hands it to onSave; it stays
 * open when the name is empty or onSave returns false. Escape hides either dialog as BACK does.
 * PresetFileName::maximumNameBytes caps the UTF-8 bytes the name field accepts. Both dialogs share
 * one button row over a 910 by 85 bar.
 */
#include <gtest/gtest.h>

#include "editor/ConfirmComponent.h"
#include "editor/PresetFileName.h"
#include "editor/SaveAsComponent.h"
#include "support/MessagePump.h"

TEST (PresetDialogs, theDeleteQuestionNamesThePresetWithoutItsLastExtension)
{
    struct Case { const char* path; const char* expected; };
    // Only the last extension is dropped, so my.lead.v2.xml keeps .lead.v2. A name with no dot
    // stays whole, and a dot in a folder name never cuts the file's name. The name is upper-cased
    // and quoted.
    const Case cases[] = {
        { "/presets/User/Clean Lead.xml", "DELETE PRESET \"CLEAN LEAD\" ?" },
        { "/presets/User/my.lead.v2.xml", "DELETE PRESET \"MY.LEAD.V2\" ?" },
        { "/presets/Factory/NoExtension", "DELETE PRESET \"NOEXTENSION\" ?" },
        { "/presets/dotted.folder/Plain", "DELETE PRESET \"PLAIN\" ?" },
    };

    for (const auto& c : cases)
    {
        // A fresh dialog starts hidden, so the check after the call shows that setPresetToDelete
        // itself shows the dialog.
        ConfirmComponent dialog;
        ASSERT_FALSE (dialog.isVisible());
        dialog.setPresetToDelete (juce::File (c.path));
        EXPECT_EQ (dialog.message, c.expected) << c.path;
        EXPECT_TRUE (dialog.isVisible());
    }
}

TEST (PresetDialogs, deleteConfirmsAndBackOnlyHides)
{
    ConfirmComponent dialog;
    int confirmed = 0, backs = 0;
    dialog.onConfirm = [&] { ++confirmed; };
    dialog.onBack = [&] { ++backs; };

    dialog.setPresetToDelete (juce::File ("/presets/User/A.xml"));
    // BACK hides the dialog and calls only onBack; OK hides it and calls only onConfirm, so each
    // counter moves alone.
    dialog.backButton.onClick();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);
    EXPECT_EQ (backs, 1);

    // Asked again because BACK left the dialog hidden.
    dialog.setPresetToDelete (juce::File ("/presets/User/A.xml"));
    dialog.okButton.onClick();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 1);
    EXPECT_EQ (backs, 1);
}

// The same dialog asks before a save replaces a preset, and asks to delete again after.
TEST (PresetDialogs, theReplaceQuestionNamesThePresetAndItsButtonSaysReplace)
{
    ConfirmComponent dialog;
    dialog.setPresetToReplace (juce::File ("/presets/User/Clean Lead.xml"));
    EXPECT_EQ (dialog.message, "REPLACE PRESET \"CLEAN LEAD\" ?");
    EXPECT_EQ (dialog.okButton.getButtonText(), "REPLACE");
    EXPECT_EQ (dialog.presetFile, juce::File ("/presets/User/Clean Lead.xml"));
    EXPECT_TRUE (dialog.isVisible());

    // A delete question after a replace question resets both the message and the OK text.
    dialog.setPresetToDelete (juce::File ("/presets/User/Clean Lead.xml"));
    EXPECT_EQ (dialog.message, "DELETE PRESET \"CLEAN LEAD\" ?");
    EXPECT_EQ (dialog.okButton.getButtonText(), "DELETE");
}

TEST (PresetDialogs, saveAsNeedsAtLeastOneCharacterAndReturnActsLikeSave)
{
    SaveAsComponent dialog;
    juce::StringArray saved;
    // Reads the field at save time and returns true, which lets the dialog close.
    dialog.onSave = [&] { saved.add (dialog.nameEditor.getText()); return true; };

    // OK and Return in the field go through the same check, so both are driven through the same
    // steps.
    const std::function<void()> confirmations[] = { [&] { dialog.okButton.onClick(); },
                                                    [&] { dialog.nameEditor.onReturnKey(); } };
    for (const auto& confirm : confirmations)
    {
        saved.clear();
        dialog.setVisible (true);

        // An empty name is refused before onSave is called.
        dialog.nameEditor.clear();
        confirm();
        EXPECT_TRUE (dialog.isVisible()) << "an empty name keeps the dialog open";
        EXPECT_TRUE (saved.isEmpty());

        // The only rule is at least one character, so a lone space is accepted and passed on
        // untrimmed.
        dialog.nameEditor.setText (" ");
        confirm();
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_EQ (saved, juce::StringArray (" ")) << "one space is a name, passed on as typed";
    }

    // BACK hides the dialog without saving, even with a valid name in the field.
    saved.clear();
    dialog.setVisible (true);
    dialog.nameEditor.setText ("Lead");
    dialog.backButton.onClick();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (saved.isEmpty());
}

TEST (PresetDialogs, aNameNotSavedKeepsTheDialogOpenWithTheReasonUntilTheNameChanges)
{
    SaveAsComponent dialog;
    dialog.setSize (910, 85);
    // A refused save shows a reason and returns false, which must keep the dialog open.
    dialog.onSave = [&]
    {
        dialog.showNotSaved ("Not saved: for a reason.");
        return false;
    };

    dialog.setVisible (true);
    dialog.nameEditor.setText ("Lead");
    dialog.okButton.onClick();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.notSavedNotice.isVisible());
    EXPECT_EQ (dialog.notSavedNotice.getText(), "Not saved: for a reason.");

    // The field's own news of the change made before the save arrives later: the reason
    // stays, and goes once the name is edited.
    test::pumpMessages (20);
    // After 20 passes of the message loop the notice remains. The field's own notice for the text
    // set before OK must not clear it.
    EXPECT_TRUE (dialog.notSavedNotice.isVisible());
    // A real edit of the name is what hides the reason.
    dialog.nameEditor.insertTextAtCaret ("2");
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! dialog.notSavedNotice.isVisible(); }));

    // Shown again, the dialog starts without it.
    dialog.nameEditor.onReturnKey();
    // Return tries again, onSave refuses again, and the notice is back before the dialog is hidden
    // and shown.
    ASSERT_TRUE (dialog.notSavedNotice.isVisible());
    dialog.setVisible (false);
    dialog.setVisible (true);
    EXPECT_FALSE (dialog.notSavedNotice.isVisible());
}

TEST (PresetDialogs, theNameFieldTakesNoMoreThanAFileNameCanHold)
{
    // With ".xml" a preset file's name holds 237 bytes of name; a character is never cut.
    const auto limit = PresetFileName::maximumNameBytes (".xml");
    // Every case below is cut against this 237-byte limit.
    ASSERT_EQ (limit, 237);
    const juce::String umlaut (juce::CharPointer_UTF8 ("\xc3\x84"));          // 2 bytes
    const juce::String guitar (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"));  // 4 bytes

    struct Case { const char* what; juce::String kept; juce::String typed; juce::String expected; };
    // 300 a's keep 237. 130 two-byte characters keep 118 (236 bytes), since 119 would need 238.
    // One byte plus 59 four-byte characters is exactly 237; a 60th would make 241. A character
    // that does not fit is dropped whole, never split.
    const Case cases[] = {
        { "ASCII", {}, juce::String::repeatedString ("a", 300), juce::String::repeatedString ("a", 237) },
        { "two-byte characters", {}, juce::String::repeatedString (umlaut, 130), juce::String::repeatedString (umlaut, 118) },
        { "four-byte characters after one byte", "x", juce::String::repeatedString (guitar, 80),
          "x" + juce::String::repeatedString (guitar, 59) },
        { "one more at the limit", juce::String::repeatedString ("a", 237), "b", juce::String::repeatedString ("a", 237) },
        { "a character that would pass the limit by one byte", juce::String::repeatedString ("a", 236), umlaut,
          juce::String::repeatedString ("a", 236) },
        { "a short name", "My ", "Lead", "My Lead" },
    };

    SaveAsComponent dialog;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        dialog.nameEditor.setText (c.kept);
        // The caret is moved to the end so the typed text is appended and cut by the bytes still
        // free.
        dialog.nameEditor.moveCaretToEnd();
        dialog.nameEditor.insertTextAtCaret (c.typed);
        EXPECT_EQ (dialog.nameEditor.getText(), c.expected);
    }

    // Typed over a selection, the selected characters' bytes are free again.
    dialog.nameEditor.setText (juce::String::repeatedString ("a", 237));
    // With the last two a's selected, 235 bytes stay in use and 2 are free: one two-byte character
    // fits and the other two are dropped.
    dialog.nameEditor.setHighlightedRegion ({ 235, 237 });
    dialog.nameEditor.insertTextAtCaret (juce::String::repeatedString (umlaut, 3));
    EXPECT_EQ (dialog.nameEditor.getText(), juce::String::repeatedString ("a", 235) + umlaut);
}

TEST (PresetDialogs, escapeHidesEitherDialogAsBackDoes)
{
    // On screen over a window, as in the editor, with the keys the window receives.
    juce::Component window;
    window.setSize (910, 85);
    ConfirmComponent confirm;
    SaveAsComponent saveAs;
    // Both dialogs fill the window and start hidden, as children added without being made visible.
    for (auto* dialog : std::initializer_list<juce::Component*> { &confirm, &saveAs })
    {
        window.addChildComponent (dialog);
        dialog->setBounds (window.getLocalBounds());
    }
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);
    // Sent through the peer, so the key reaches whichever component has the focus, as a typed key
    // would.
    const auto pressEscape = [&] { window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); };

    int confirmed = 0, saved = 0, backs = 0;
    confirm.onConfirm = [&] { ++confirmed; };
    confirm.onBack = [&] { ++backs; };
    saveAs.onSave = [&] { ++saved; return true; };

    confirm.setPresetToDelete (juce::File ("/presets/User/A.xml"));
    // Showing the delete question gives it the keyboard focus; otherwise Escape would reach no
    // dialog.
    EXPECT_TRUE (confirm.hasKeyboardFocus (true));
    pressEscape();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! confirm.isVisible(); }));
    EXPECT_EQ (backs, 1) << "the owner is told, as by BACK";

    saveAs.nameEditor.setText ("Lead");
    saveAs.setVisible (true);
    EXPECT_TRUE (saveAs.nameEditor.hasKeyboardFocus (false)) << "the name can be typed at once";
    pressEscape();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! saveAs.isVisible(); }));

    // With the focus on the dialog itself rather than on its field.
    saveAs.setVisible (true);
    // Escape must also work when the dialog, not its field, holds the focus.
    saveAs.setWantsKeyboardFocus (true);
    saveAs.grabKeyboardFocus();
    pressEscape();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! saveAs.isVisible(); }));

    // Lets any late callbacks run, then checks that no Escape was taken as a confirm or a save.
    test::pumpMessages (20);
    EXPECT_EQ (confirmed, 0);
    EXPECT_EQ (saved, 0);
}

TEST (PresetDialogs, layoutOverATopBarOf910By85)
{
    ConfirmComponent confirm;
    SaveAsComponent saveAs;
    confirm.setSize (910, 85);
    saveAs.setSize (910, 85);

    for (const auto& buttons : { std::pair { &confirm.okButton, &confirm.backButton }, std::pair { &saveAs.okButton, &saveAs.backButton } })
    {
        // In a 910-wide bar the two 136-wide buttons sit 18 apart, from 310 to 600, on the row
        // starting at y 42.
        EXPECT_EQ (buttons.first->getBounds(), juce::Rectangle<int> (310, 42, 136, 32));
        EXPECT_EQ (buttons.second->getBounds(), juce::Rectangle<int> (464, 42, 136, 32));
    }

    // The field spans the same 310 to 600 as the buttons, on a 32-high row 5 from the top. Its
    // font is 0.6 of that row, 19.2.
    EXPECT_EQ (saveAs.nameEditor.getBounds(), juce::Rectangle<int> (310, 5, 290, 32));
    EXPECT_FLOAT_EQ (saveAs.editorFont.getHeight(), 32 * 0.6f);
}
