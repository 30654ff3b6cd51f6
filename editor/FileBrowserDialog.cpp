/*
 * Builds a modal desktop window around the framework's file browser and steers it through listener
 * callbacks. The constructor wires the browser, labels and buttons; launch() then sizes, places
 * and shows the window, and must come after construction. Selection and folder changes refresh the
 * folder label, the chosen-items label and whether OPEN is enabled. OPEN, CANCEL, Return, Escape,
 * a double-clicked file and the title bar's close button all end in finish(). finish() runs at
 * most once: it hides the window and then calls back with chosenItems(), which keeps only selected
 * items that the flags and the extension filter allow.
 */
#include "editor/FileBrowserDialog.h"

#include "editor/DialogButtons.h"
#include "processor/constants/LookConstants.h"

FileBrowserDialog::FileBrowserDialog (const juce::String& title, const juce::File& startFolder,
                                      const juce::String& extension, int browserFlags, Callback onFinished)
    : flags (browserFlags | juce::FileBrowserComponent::openMode),
      filter (extension),
      browser (flags, startFolder, &filter, nullptr),
      callback (std::move (onFinished))
{
    setName (title);
    setOpaque (true);
    setWantsKeyboardFocus (true);

    lookAndFeel.setColour (juce::DirectoryContentsDisplayComponent::textColourId, TextColour);
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, TextColour);
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, TextColour);
    // Children without a look and feel of their own, the browser among them, draw with the colours
    // set above.
    setLookAndFeel (&lookAndFeel);

    browser.addListener (this);
    addAndMakeVisible (browser);

    for (auto* label : { &folderLabel, &chosenLabel })
    {
        label->setColour (juce::Label::textColourId, TextColour);
        label->setJustificationType (juce::Justification::centredLeft);
        // A scale of 1 keeps the text from being squeezed narrower; showFolder shortens the folder
        // path itself.
        label->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*label);
    }

    upButton.setButtonText (IconGlyphs::previous);
    upButton.setComponentID ("icn");
    upButton.setTooltip ("Parent folder");
    upButton.setColour (juce::TextButton::textColourOffId, TextColour);
    upButton.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
    // The button never takes the keyboard focus, so Return and Escape keep reaching keyPressed
    // after it is clicked.
    upButton.setWantsKeyboardFocus (false);
    upButton.onClick = [this] { browser.goUp(); };
    addAndMakeVisible (upButton);

    cancelButton.setButtonText ("CANCEL");
    openButton.setButtonText ("OPEN");
    for (auto* button : { &cancelButton, &openButton })
        DialogButtons::setUp (*this, *button, lookAndFeel);
    cancelButton.onClick = [this] { finish (false); };
    openButton.onClick = [this] { finish (true); };

    // Fills both labels for the start folder; with nothing selected, this leaves OPEN disabled.
    browserRootChanged (browser.getRoot());
}

FileBrowserDialog::~FileBrowserDialog()
{
    // Leaving the modal state here closes the window without calling back.
    if (isCurrentlyModal (false))
        exitModalState (0);

    browser.removeListener (this);
    // The buttons and the dialog drop lookAndFeel before that member is destroyed.
    cancelButton.setLookAndFeel (nullptr);
    openButton.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void FileBrowserDialog::launch (juce::Component* owner)
{
    // The area is the owner's window, else the main display's user area, else an empty rectangle
    // at the origin.
    auto* window = owner != nullptr ? owner->getTopLevelComponent() : nullptr;
    juce::Rectangle<int> area;
    if (window != nullptr)
        area = window->getScreenBounds();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;

    // A window of 1000 × 800 gives 550 × 520; one of 600 × 400 gives the minimum 420 × 320.
    const auto w = juce::jmax (420, (int) (0.55f * (float) area.getWidth()));
    const auto h = juce::jmax (320, (int) (0.65f * (float) area.getHeight()));
    setBounds (juce::Rectangle<int> (w, h).withCentre (area.getCentre()));

    // Matches an always-on-top owner window, so the dialog does not open behind it.
    if (window != nullptr && window->isAlwaysOnTop())
        setAlwaysOnTop (true);

    addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton
                  | juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
    // The dialog is not deleted when dismissed and no modal callback is used: the owner keeps it,
    // and finish() does the calling back.
    enterModalState (true, nullptr, false);
}

juce::Array<juce::File> FileBrowserDialog::chosenItems() const
{
    juce::Array<juce::File> chosen;
    const auto* list = browser.getDisplayComponent();
    if (list == nullptr)
        return chosen;

    for (int i = 0; i < list->getNumSelectedFiles(); ++i)
    {
        const auto item = list->getSelectedFile (i);
        // Folders are always listed, so a folder selected while only files may be chosen is
        // dropped here, as is a file whose extension does not match.
        const bool allowed = item.isDirectory() ? (flags & juce::FileBrowserComponent::canSelectDirectories) != 0
                                                : (flags & juce::FileBrowserComponent::canSelectFiles) != 0
                                                      && item.existsAsFile() && filter.isFileSuitable (item);
        if (allowed)
            chosen.add (item);
    }

    return chosen;
}

void FileBrowserDialog::finish (bool accept)
{
    // Escape followed by the close button, or a double click followed by OPEN, still calls back
    // only once.
    if (finished)
        return;

    finished = true;
    // The selection is read before the window is hidden and taken off the desktop.
    const auto chosen = accept ? chosenItems() : juce::Array<juce::File>();

    if (isCurrentlyModal (false))
        exitModalState (0);
    if (isOnDesktop())
        removeFromDesktop();
    setVisible (false);

    // The callback may make its owner replace this dialog, so it runs last.
    if (callback != nullptr)
    {
        // A local copy keeps the function alive even if the call destroys this dialog and its
        // callback member.
        const auto finishedCallback = callback;
        finishedCallback (chosen);
    }
}

void FileBrowserDialog::paint (juce::Graphics& g)
{
    g.fillAll (PanelColour);
    g.setColour (PanelShadeColour);
    g.fillRoundedRectangle (browser.getBounds().toFloat(), 0.02f * (float) getHeight());
}

void FileBrowserDialog::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // For a height of 520: row 46, gap 15, buttons 119 wide, bottom row at y 459.
    const auto row = (int) (0.09f * (float) h);
    const auto gap = row / 3;

    upButton.setBounds (gap, gap, row, row);
    // jmax keeps widths and heights from going negative in a very small window.
    folderLabel.setBounds (upButton.getRight() + gap, gap, juce::jmax (0, w - upButton.getRight() - 2 * gap), row);

    const auto buttonWidth = (int) (2.6f * (float) row);
    const auto bottomY = h - gap - row;
    openButton.setBounds (w - gap - buttonWidth, bottomY, buttonWidth, row);
    cancelButton.setBounds (openButton.getX() - gap - buttonWidth, bottomY, buttonWidth, row);
    chosenLabel.setBounds (gap, bottomY, juce::jmax (0, cancelButton.getX() - 2 * gap), row);

    browser.setBounds (gap, upButton.getBottom() + gap, juce::jmax (0, w - 2 * gap),
                       juce::jmax (0, bottomY - upButton.getBottom() - 2 * gap));

    for (auto* label : { &folderLabel, &chosenLabel })
        label->setFont (juce::Font (0.5f * (float) row));
    // The shortened path depends on the label's width and font, so it is worked out again after
    // both change.
    showFolder();
}

void FileBrowserDialog::showFolder()
{
    // A long path gives up its start: the folder's own name stays readable.
    const auto path = browser.getRoot().getFullPathName();
    const auto font = folderLabel.getFont();
    const auto room = (float) folderLabel.getBorderSize().subtractedFrom (folderLabel.getLocalBounds()).getWidth();

    auto shown = path;
    // Characters are dropped from the front one at a time until the text fits; "/a/b" becomes
    // "...a/b", then ".../b", and so on. The loop stops at the path's last character even if the
    // text is still too wide.
    for (int start = 1; font.getStringWidthFloat (shown) > room && start < path.length(); ++start)
        shown = "..." + path.substring (start);

    folderLabel.setText (shown, juce::dontSendNotification);
    // The tooltip always shows the full path.
    folderLabel.setTooltip (path);
}

bool FileBrowserDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        finish (false);
        return true;
    }

    // Return accepts only while OPEN is enabled; otherwise false is returned so the key is passed
    // on.
    if (key == juce::KeyPress::returnKey && openButton.isEnabled())
    {
        finish (true);
        return true;
    }

    return false;
}

void FileBrowserDialog::userTriedToCloseWindow()
{
    // The title bar's close button ends the dialog like CANCEL.
    finish (false);
}

void FileBrowserDialog::selectionChanged()
{
    juce::StringArray names;
    for (const auto& item : chosenItems())
        names.add (QoLookAndFeel::fileRowText (item.getFullPathName()));

    chosenLabel.setText (names.joinIntoString (", "), juce::dontSendNotification);
    openButton.setEnabled (! names.isEmpty());
}

void FileBrowserDialog::fileDoubleClicked (const juce::File& file)
{
    // Folders are opened by the browser itself; a double-clicked file is the choice.
    if (! file.isDirectory() && (flags & juce::FileBrowserComponent::canSelectFiles) != 0 && filter.isFileSuitable (file))
        finish (true);
}

void FileBrowserDialog::browserRootChanged (const juce::File&)
{
    // Also called once by the constructor for the start folder.
    showFolder();
    selectionChanged();
}
