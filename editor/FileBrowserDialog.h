#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ExtensionFileFilter.h"
#include "editor/QoLookAndFeel.h"

#include <functional>

/** The product's own file browser, the same on every desktop: a window of its own that
    shows the framework's file browser drawn by QoLookAndFeel (a list of upper-case names),
    the folder it shows with a button to its parent, what has been chosen, and CANCEL and
    OPEN. Files match one extension in any letter case (ExtensionFileFilter); folders are
    always listed, and a double click opens one.

    Which items may be chosen follows the browser flags: files (canSelectFiles), folders
    (canSelectDirectories) or both, one or several (canSelectMultipleItems). OPEN hands the
    chosen items to the callback; CANCEL, Escape and the window's close button hand it an
    empty list. The callback runs once, on the message thread; the dialog then hides and
    may be destroyed. The owner keeps the dialog; destroying
    it closes the window without calling back. */
class FileBrowserDialog final : public juce::Component,
                                private juce::FileBrowserListener
{
public:
    using Callback = std::function<void (const juce::Array<juce::File>& chosen)>;

    /** title: the window's title; extension: the files listed, without dot ("wav");
        browserFlags: juce::FileBrowserComponent flags, openMode is always added. */
    FileBrowserDialog (const juce::String& title, const juce::File& startFolder, const juce::String& extension,
                       int browserFlags, Callback onFinished);
    ~FileBrowserDialog() override;

    /** Opens the window, centred on the window that holds owner (or on the main display
        when there is none), at a size in proportion to it, and makes it modal. */
    void launch (juce::Component* owner);

    /** The listed items that are selected and may be chosen, in list order. */
    juce::Array<juce::File> chosenItems() const;

    /** Ends the dialog: with the chosen items when accept is true, else with none. */
    void finish (bool accept);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void userTriedToCloseWindow() override;

    const int flags;
    QoLookAndFeel lookAndFeel;
    ExtensionFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::Label folderLabel, chosenLabel;
    juce::TextButton upButton, cancelButton, openButton;

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File& file) override;
    void browserRootChanged (const juce::File& newRoot) override;
    /** The browsed folder's path in folderLabel, its start left out where it is too long. */
    void showFolder();

    Callback callback;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserDialog)
};
