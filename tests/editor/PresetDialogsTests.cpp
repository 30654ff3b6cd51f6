#include <gtest/gtest.h>

#include "editor/ConfirmComponent.h"
#include "editor/SaveAsComponent.h"
#include "support/MessagePump.h"

TEST (PresetDialogs, theDeleteQuestionNamesThePresetWithoutItsLastExtension)
{
    struct Case { const char* path; const char* expected; };
    const Case cases[] = {
        { "/presets/User/Clean Lead.xml", "DELETE PRESET \"CLEAN LEAD\" ?" },
        { "/presets/User/my.lead.v2.xml", "DELETE PRESET \"MY.LEAD.V2\" ?" },
        { "/presets/Factory/NoExtension", "DELETE PRESET \"NOEXTENSION\" ?" },
        { "/presets/dotted.folder/Plain", "DELETE PRESET \"PLAIN\" ?" },
    };

    for (const auto& c : cases)
    {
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
    int confirmed = 0;
    dialog.onConfirm = [&] { ++confirmed; };

    dialog.setPresetToDelete (juce::File ("/presets/User/A.xml"));
    dialog.backButton.onClick();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);

    dialog.setPresetToDelete (juce::File ("/presets/User/A.xml"));
    dialog.okButton.onClick();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 1);
}

TEST (PresetDialogs, saveAsNeedsAtLeastOneCharacterAndReturnActsLikeSave)
{
    SaveAsComponent dialog;
    juce::StringArray saved;
    dialog.onSave = [&] { saved.add (dialog.nameEditor.getText()); };

    const std::function<void()> confirmations[] = { [&] { dialog.okButton.onClick(); },
                                                    [&] { dialog.nameEditor.onReturnKey(); } };
    for (const auto& confirm : confirmations)
    {
        saved.clear();
        dialog.setVisible (true);

        dialog.nameEditor.clear();
        confirm();
        EXPECT_TRUE (dialog.isVisible()) << "an empty name keeps the dialog open";
        EXPECT_TRUE (saved.isEmpty());

        dialog.nameEditor.setText (" ");
        confirm();
        EXPECT_FALSE (dialog.isVisible());
        EXPECT_EQ (saved, juce::StringArray (" ")) << "one space is a name, passed on as typed";
    }

    saved.clear();
    dialog.setVisible (true);
    dialog.nameEditor.setText ("Lead");
    dialog.backButton.onClick();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (saved.isEmpty());
}

TEST (PresetDialogs, escapeHidesEitherDialogAsBackDoes)
{
    // On screen over a window, as in the editor, with the keys the window receives.
    juce::Component window;
    window.setSize (910, 85);
    ConfirmComponent confirm;
    SaveAsComponent saveAs;
    for (auto* dialog : std::initializer_list<juce::Component*> { &confirm, &saveAs })
    {
        window.addChildComponent (dialog);
        dialog->setBounds (window.getLocalBounds());
    }
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);
    const auto pressEscape = [&] { window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); };

    int confirmed = 0, saved = 0;
    confirm.onConfirm = [&] { ++confirmed; };
    saveAs.onSave = [&] { ++saved; };

    confirm.setPresetToDelete (juce::File ("/presets/User/A.xml"));
    EXPECT_TRUE (confirm.hasKeyboardFocus (true));
    pressEscape();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! confirm.isVisible(); }));

    saveAs.nameEditor.setText ("Lead");
    saveAs.setVisible (true);
    EXPECT_TRUE (saveAs.nameEditor.hasKeyboardFocus (false)) << "the name can be typed at once";
    pressEscape();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! saveAs.isVisible(); }));

    // With the focus on the dialog itself rather than on its field.
    saveAs.setVisible (true);
    saveAs.setWantsKeyboardFocus (true);
    saveAs.grabKeyboardFocus();
    pressEscape();
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! saveAs.isVisible(); }));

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
        EXPECT_EQ (buttons.first->getBounds(), juce::Rectangle<int> (310, 42, 136, 32));
        EXPECT_EQ (buttons.second->getBounds(), juce::Rectangle<int> (464, 42, 136, 32));
    }

    EXPECT_EQ (saveAs.nameEditor.getBounds(), juce::Rectangle<int> (310, 5, 290, 32));
    EXPECT_FLOAT_EQ (saveAs.editorFont.getHeight(), 32 * 0.6f);
}
