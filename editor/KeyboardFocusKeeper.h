#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Decides where the keys go while the editor's window is embedded in a host's window (a
    plug-in editor in Ardour, through XEmbed): to the editor only while one of its text
    fields is open, to the host otherwise, as they go over the host's own plug-in windows.

    The framework gives the editor's window the X input focus at every click in it, and that
    window takes every key typed while the pointer is over it, so that the host would never
    see a key while the editor is in front. The keeper therefore keeps the window's key
    events and the X focus only while a component that takes keys has the keyboard focus: a
    text editor, or a component marked with takesKeys(). Otherwise the window takes no key
    events (keys typed over it go up to the host's window) and hands the focus it got from a
    click back to the host's top-level window.

    A click that opens a text field gives it the keys every time, whatever order the focus
    changes of that click arrive in:
    - The framework's peer hands the keyboard focus back to the component it remembered when
      its window lost the X focus, once the window's focus-in arrives. A click that first
      moved the focus to the host's window (the window manager focuses the host's frame)
      and then opened a field would lose the field to that late focus-in; after every click
      the keeper makes the peer remember the component that has the keyboard focus then.
    - The host may move the X focus into its own window after the click has opened the
      field: the window manager focuses the host's window for the click and tells it to
      take the focus (WM_TAKE_FOCUS), and GTK answers by focusing a window of its own, which
      can land after the editor's window took the focus. The field then loses the keyboard
      focus, and a label closes its editor. The keeper takes the focus back for the open
      field, a few times per click at most, so that a host that keeps taking it has its
      way. A move of the focus to another top-level window (the user clicked elsewhere)
      closes the field as before.
    - A text editor takes back, a message later, the text it held when the program last set
      its text or when its focus-lost message was handled (as a label opening its editor
      does, and as every focus change around a click does), unless something else refers
      to its text: the keys typed in between would be lost. The keeper refers to the text
      of the field that has the keys, so that the text it takes back is the text typed.

    A press of the mouse button gives the editor's window the X focus as well; while no
    field takes keys, the keeper hands it back at once, not only once the button is
    released, so that keys typed while a knob is dragged still reach the host. A host that
    gives the editor's window the X focus itself (its embedder's focus) changes the
    framework's keyboard focus only when the editor has a component that wants it, and the
    keys would go nowhere otherwise: while no field has the keys, the keeper also looks
    every few dozen milliseconds whether the X focus sits in the editor's window, and hands
    it on.

    For a window of its own (the standalone program) the keeper only refers to the text of
    the focused field. Whether the window is embedded cannot always be told at once (a host
    attaches the editor before the window manager has taken the host's window); until it
    can, the keeper looks again every few dozen milliseconds. Message thread. */
class KeyboardFocusKeeper final : private juce::MouseListener,
                                  private juce::FocusChangeListener,
                                  private juce::ComponentListener,
                                  private juce::Timer
{
public:
    /** Watches clicks in watched and all its children, and the keyboard focus of its window,
        for as long as the keeper lives. */
    explicit KeyboardFocusKeeper (juce::Component& watched);
    ~KeyboardFocusKeeper() override;

    /** Marks a component that handles keys itself while it has the keyboard focus (a panel
        that closes on Escape), so that the editor keeps the keys for it as for a text field. */
    static void takesKeys (juce::Component& component);

private:
    /** The framework has given the window the X focus for the press by now. */
    void mouseDown (const juce::MouseEvent&) override;
    /** A click has moved the focus, if at all, by the time its button is released; the
        components' own handlers of that release have run before the listeners'. */
    void mouseUp (const juce::MouseEvent&) override;
    /** Runs after every change of the keyboard focus, posted before the messages a text
        editor posts when it loses the focus (a label closes its editor on those). */
    void globalFocusChanged (juce::Component* focusedComponent) override;
    /** The watched component was put on the desktop, or into a window that was. */
    void componentParentHierarchyChanged (juce::Component&) override;

    /** The component in watched's window that has the keyboard focus and takes keys, if
        any. */
    juce::Component* focusedKeyTaker() const;

    /** Makes watched's peer remember the component that has the keyboard focus, when that
        component is in the peer, showing and wants the focus (the peer would not give it
        back otherwise); does nothing when the peer remembers it already. */
    void rememberFocusedComponent();

    /** Gives the keys to the focused key taker, or to the host when there is none; in a
        window of its own, only follows the text of the focused field. */
    void routeKeys();

    /** Refers fieldText to the text of field when it is a text editor, else to nothing. */
    void followTextOf (juce::Component* field);

    /** While a field has the keys: keys that the framework's own requests left in Xlib's
        queue are handled at once (see X11EmbeddedWindow::handleQueuedEvents). Otherwise,
        while the window is embedded: an X focus left in the editor's window is handed on;
        while it may yet turn out to be embedded: the keys are routed again. */
    void timerCallback() override;

    juce::Component& watched;
    /** The text field (or other key taker) that had the keys when they were last routed. */
    juce::Component::SafePointer<juce::Component> fieldWithKeys;
    /** Refers to the text of the focused field while it is a text editor, in a window of
        its own too (see the class's description); refers to nothing otherwise. */
    juce::Value fieldText;
    /** How often the focus may still be taken back from the host for the field that the last
        click opened. */
    int focusReclaimsLeft = 0;
    /** True while the window is not embedded but may yet turn out to be (see
        X11EmbeddedWindow::Embedding::notKnownYet): the keys are routed again at each look. */
    bool embeddingUnknown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardFocusKeeper)
};
