#include "CabComponent.h"
#include "../processor/ParameterIds.h"
#include "../processor/constants/LookConstants.h"
#include "../dsp/RawParameter.h"
#include "../disk/Disk.h"

#include <algorithm>
#include <filesystem>

namespace
{
enum ManageMenuItem
{
    importItem = 1,
    deleteIrItem = 2,
    deleteFolderItem = 3
};

bool hasWavExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".wav");
}

void sortByPathIgnoringCase (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
}

/** The WAV files directly in folder (any letter case of the extension), sorted by path. */
juce::Array<juce::File> wavFilesIn (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    files.removeIf ([] (const juce::File& file) { return ! hasWavExtension (file); });
    sortByPathIgnoringCase (files);
    return files;
}

/** The file with its links and "." / ".." resolved as far as it exists. */
juce::File resolvedFile (const juce::File& file)
{
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), error);
    return error ? file : juce::File (juce::String (resolved.string()));
}

bool isSameOrInside (const juce::File& file, const juce::File& folder)
{
    return file == folder || Disk::isInside (file, folder);
}

/** Copies a folder with everything in it. Linked sub-folders are not followed, so a link
    that points back up the tree cannot make the copy endless; only regular files are read,
    so a named pipe or a device inside cannot block the program. */
bool copyFolder (const juce::File& source, const juce::File& destination)
{
    if (! source.isDirectory() || ! destination.createDirectory())
        return false;

    bool copiedAll = true;
    for (const auto& file : source.findChildFiles (juce::File::findFiles, false, "*"))
        copiedAll = Disk::copy (file, destination.getChildFile (file.getFileName())).wasOk() && copiedAll;

    for (const auto& folder : source.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (! folder.isSymbolicLink())
            copiedAll = copyFolder (folder, destination.getChildFile (folder.getFileName())) && copiedAll;

    return copiedAll;
}
} // namespace

CabComponent::CabComponent (QoPluginAudioProcessor& p)
    : CardComponent (p),
      glyphFont (IconTypeface.get()),
      cabGlyph (IconGlyphs::cabinet)
{
    setCardTitle ("CAB IR");
    cardColour = AccentGreen;

    irRoot = processor.irFolder;

    manageButton.setName (IconGlyphs::irMenu);
    manageButton.setButtonText (IconGlyphs::irMenu);
    previousButton.setName (IconGlyphs::previous);
    previousButton.setButtonText (IconGlyphs::previous);
    nextButton.setName (IconGlyphs::next);
    nextButton.setButtonText (IconGlyphs::next);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        button.setLookAndFeel (&lookAndFeel);
        button.setWantsKeyboardFocus (false);
        button.setComponentID ("s_icn");
        button.setTooltip (buttonTooltips[i]);
        addAndMakeVisible (button);
    }

    manageButton.onClick = [this] { showManageIrsMenu(); };
    previousButton.onClick = [this] { stepIr (-1); };
    nextButton.onClick = [this] { stepIr (1); };

    rebuildIrList();
    showCurrentIr();

    irComboBox.setLookAndFeel (&lookAndFeel);
    irComboBox.setJustificationType (juce::Justification::centred);
    irComboBox.setWantsKeyboardFocus (false);
    irComboBox.setComponentID ("cabcb");
    irComboBox.addListener (this);

    processor.cabinet.setOnChange ([safeThis = juce::Component::SafePointer<CabComponent> (this)]
    {
        const auto followSelection = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->showCurrentIr();
        };

        // A host may restore its state on another thread; the list is only touched here.
        if (juce::MessageManager::existsAndIsCurrentThread())
            followSelection();
        else
            juce::MessageManager::callAsync (followSelection);
    });

    addAndMakeVisible (irComboBox);

    notice.setJustificationType (juce::Justification::centred);
    notice.setColour (juce::Label::textColourId, AccentOrange);
    notice.setMinimumHorizontalScale (1.0f);
    notice.setInterceptsMouseClicks (false, false);
    addChildComponent (notice);

    const auto menuBackground = BackgroundColour;
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, menuBackground);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, menuBackground.brighter (0.1f));
    popupLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, menuBackground);
    popupLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, menuBackground.brighter (0.1f));
    popupLookAndFeel.setColour (juce::PopupMenu::textColourId, TextColour);
    popupLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, TextColour.brighter (0.1f));

    manageMenu.addItem (importItem, "Import IRs");
    manageMenu.addItem (deleteIrItem, "Delete IR");
    manageMenu.addItem (deleteFolderItem, "Delete Folder");
    manageMenu.setLookAndFeel (&popupLookAndFeel);

    addPowerToggle (ParameterIds::isCabOn);
}

CabComponent::~CabComponent()
{
    irComboBox.setLookAndFeel (nullptr);
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
    manageMenu.setLookAndFeel (nullptr);

    // The processor outlives the card: it must not call into it any more. A call already
    // under way on a host's thread only posts to this thread, where the card is found gone.
    processor.cabinet.setOnChange (nullptr);
}

//==============================================================================
void CabComponent::rebuildIrList()
{
    irFiles = wavFilesIn (irRoot);
    irComboBox.clear (juce::sendNotificationAsync);

    for (int i = 0; i < irFiles.size(); ++i)
    {
        const auto name = irFiles.getReference (i).getFileNameWithoutExtension();
        if (name.isNotEmpty())
            irComboBox.addItem (name, i + 1);
    }

    // Sub-folders in name order, whatever order the file system lists them in.
    auto folders = irRoot.findChildFiles (juce::File::findDirectories, false, "*");
    sortByPathIgnoringCase (folders);

    for (const auto& folder : folders)
    {
        const auto files = wavFilesIn (folder);
        if (files.isEmpty())
            continue;

        juce::PopupMenu subMenu;
        for (const auto& file : files)
        {
            irFiles.add (file);
            subMenu.addItem (irFiles.size(), file.getFileNameWithoutExtension());
        }
        irComboBox.getRootMenu()->addSubMenu (folder.getFileNameWithoutExtension(), subMenu);
    }
}

void CabComponent::showNotice (const juce::String& text)
{
    notice.setText (text, juce::dontSendNotification);
    notice.setVisible (text.isNotEmpty());
    repaint();
}

int CabComponent::selectCurrentIr() const
{
    const auto current = processor.cabinet.getCurrentIr();
    for (int i = 0; i < irFiles.size(); ++i)
        if (irFiles.getReference (i).getFullPathName() == current)
            return i + 1;

    return 0;
}

void CabComponent::showCurrentIr()
{
    const bool unread = processor.cabinet.isCurrentIrUnread();
    const auto id = unread ? 0 : selectCurrentIr();
    if (id != irComboBox.getSelectedId())
        irComboBox.setSelectedId (id, juce::dontSendNotification);
    showNotice (unread ? unreadText : "");

    // An IR that is not in the list (a host state's file from elsewhere) is still named, so
    // the box always says what plays; it is no item, so choosing and stepping stay as they are.
    const auto current = processor.cabinet.getCurrentIr();
    irComboBox.setTextWhenNothingSelected (id == 0 && current.isNotEmpty() ? juce::File (current).getFileNameWithoutExtension()
                                                                            : juce::String());
}

void CabComponent::comboBoxChanged (juce::ComboBox*)
{
    const int index = irComboBox.getSelectedId() - 1;
    const auto file = juce::isPositiveAndBelow (index, irFiles.size()) ? irFiles[index] : juce::File();
    processor.cabinet.setIrFile (file.getFullPathName());
}

void CabComponent::stepIr (int step)
{
    const int numItems = irComboBox.getNumItems();
    int id = irComboBox.getSelectedId() + step;

    if (id > numItems)
        id = 1;
    else if (id == 0)
        id = numItems;

    irComboBox.setSelectedId (id, juce::sendNotificationAsync);
}

//==============================================================================
void CabComponent::showManageIrsMenu()
{
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (juce::Desktop::getMousePosition()))
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                             .withParentComponent (this)
                             .withStandardItemHeight ((int) (0.18f * (float) getHeight()));

    manageMenu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<CabComponent> (this)] (int result)
                              {
                                  if (safeThis != nullptr)
                                      safeThis->manageMenuItemChosen (result);
                              });
}

void CabComponent::manageMenuItemChosen (int result)
{
    if (result == 0)
        return;

    if (result == importItem)
        chooseIrsToImport();
    else
        deleteIrOrFolder (result != deleteIrItem);
}

bool CabComponent::isInsideIrRoot (const juce::File& file) const
{
    if (file.getFullPathName().isEmpty() || ! Disk::isInside (file, irRoot))
        return false;

    // The folder that holds the file must really lie in the IR folder, also when a link
    // on the way points elsewhere. The file itself may be a link: deleting a link removes
    // only the link.
    return isSameOrInside (resolvedFile (file.getParentDirectory()), resolvedFile (irRoot));
}

void CabComponent::deleteIrOrFolder (bool folder)
{
    auto& cabinet = processor.cabinet;
    const auto currentPath = cabinet.getCurrentIr();
    const juce::File current (currentPath);

    if (! folder)
    {
        if (currentPath.equalsIgnoreCase (cabinet.getDefaultIr()) || ! isInsideIrRoot (current))
            return;

        current.deleteFile();
    }
    else
    {
        const auto parent = current.getParentDirectory();
        if (parent.getFullPathName().equalsIgnoreCase (irRoot.getFullPathName()) || ! isInsideIrRoot (parent))
            return;

        parent.deleteRecursively (false);
    }

    cabinet.setIrFile (cabinet.getDefaultIr());
    rebuildIrList();
    showCurrentIr();
}

//==============================================================================
void CabComponent::chooseIrsToImport()
{
    const juce::File previousFolder = lastImportFolder.isNotEmpty() ? juce::File (lastImportFolder) : juce::File();
    const auto start = previousFolder.exists() ? previousFolder
                                               : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    // The project's own browser lets one choice be a file or a folder on every desktop. The
    // card owns it, so it never calls back into a card that is gone.
    constexpr auto fileOrFolder = juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::canSelectDirectories;
    importChooser = std::make_unique<FileBrowserDialog> ("Import IRs ...", start, "wav", fileOrFolder,
                                                         [this] (const auto& chosen) { importIrs (chosen); });
    importChooser->launch (this);
}

void CabComponent::importIrs (const juce::Array<juce::File>& chosen)
{
    if (! chosen.isEmpty())
        importIr (chosen.getFirst());
}

void CabComponent::importIr (const juce::File& item)
{
    if (item.getFullPathName().isEmpty() || ! item.exists())
        return;

    // Already imported, or a folder that holds the IR folder (which would be copied into itself).
    const auto resolvedItem = resolvedFile (item);
    const auto resolvedRoot = resolvedFile (irRoot);
    if (isSameOrInside (item, irRoot) || isSameOrInside (resolvedItem, resolvedRoot) || Disk::isInside (resolvedRoot, resolvedItem))
        return;

    const bool isFolder = item.isDirectory();
    if (! isFolder && ! hasWavExtension (item))
        return;

    auto name = item.getFileNameWithoutExtension();
    const auto extension = isFolder ? juce::String() : item.getFileExtension();

    lastImportFolder = (isFolder ? item : item.getParentDirectory()).getFullPathName();

    juce::StringArray names;
    for (const auto& entry : irRoot.findChildFiles (isFolder ? juce::File::findDirectories : juce::File::findFiles, false, "*"))
        names.add (entry.getFileNameWithoutExtension());

    // Cab, then Cab_1, Cab_1_2, … Names are compared ignoring letter case, and nothing that
    // already exists is ever replaced, whatever the file system makes of letter case.
    const auto isTaken = [&] (const juce::String& candidate)
    { return names.contains (candidate, true) || irRoot.getChildFile (candidate + extension).exists(); };

    for (int suffix = 1; isTaken (name); ++suffix)
        name << "_" << suffix;

    const auto destination = irRoot.getChildFile (name + extension);
    if (destination.getParentDirectory() != irRoot)
        return;

    irRoot.createDirectory();
    const bool copied = isFolder ? copyFolder (item, destination) : Disk::copy (item, destination).wasOk();

    rebuildIrList();
    showCurrentIr();
    if (! copied)
        showNotice (notImportedText);
}

//==============================================================================
void CabComponent::paint (juce::Graphics& g)
{
    CardComponent::paint (g);

    const bool cabOn = RawParameter::isOn (processor.parameters.getRawParameterValue (ParameterIds::isCabOn));

    irComboBox.setColour (juce::ComboBox::textColourId, cabOn ? TextColour : InactiveColour);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, cabOn ? TextColour : InactiveColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, cabOn ? TextColour.brighter (0.1f) : TextColour);

    const auto buttonColour = cabOn ? TextColour : BackgroundColour;
    for (auto* button : buttons)
    {
        button->setColour (juce::TextButton::textColourOffId, buttonColour);
        button->setColour (juce::TextButton::textColourOnId, buttonColour.darker (0.05f));
    }

    if (notice.isVisible())
        return;

    g.setColour (cabOn ? cardColour : BackgroundColour);
    g.setFont (glyphFont.withHeight (0.9f * (float) glyphBounds.getHeight()));
    g.drawText (cabGlyph, glyphBounds, juce::Justification::centred, false);
}

void CabComponent::resized()
{
    CardComponent::resized();

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    const int titleHeight = titleLabel.getHeight();
    manageButton.setBounds (0, 0, titleHeight, titleHeight);

    irComboBox.setBounds ((int) ((width - 0.95f * width) * 0.5f), (int) (0.98f * height - 0.2f * height),
                          (int) (0.95f * width), (int) (0.2f * height));

    const float glyphSide = 0.5f * height;
    glyphBounds = { (int) ((width - glyphSide) * 0.5f), (int) ((0.98f * height - 0.2f * height - glyphSide) * 0.98f),
                    (int) glyphSide, (int) glyphSide };

    const int sideWidth = (int) ((width - glyphSide) * 0.5f * 0.8f);
    previousButton.setBounds (0, glyphBounds.getY(), sideWidth, (int) glyphSide);
    nextButton.setBounds (getWidth() - sideWidth, glyphBounds.getY(), sideWidth, (int) glyphSide);

    // Between Previous and Next, over the glyph's rows, in a few lines.
    notice.setBounds (previousButton.getRight(), glyphBounds.getY(), juce::jmax (0, nextButton.getX() - previousButton.getRight()),
                      glyphBounds.getHeight());
    notice.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, glyphSide * 0.15f), juce::Font::plain));
}
