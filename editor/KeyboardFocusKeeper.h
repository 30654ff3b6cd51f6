#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keyboard focus on the component a click gave it to, in a window embedded in a
    host's window (a plug-in editor in Ardour, through XEmbed).

    There a click first moves the X input focus away from the editor's window: the window
    manager focuses the host's frame, and the editor's window loses the focus (its peer
    remembers which component had the keyboard focus). The framework takes the X focus
    back while it handles the click, and the click gives the keyboard focus to another
    component, such as the text field it opens. Only afterwards does the window's focus-in
    arrive, and the peer then hands the keyboard focus back to the component it remembered
    (remembering none, to the label whose text is being edited, which is modal then): the
    text field still shows its caret and selection, but the keys go elsewhere. A window
    of its own (the standalone program) gets its focus-in before the click is handled, so
    there the remembered component never wins.

    After every click in the watched component or its children, the keeper makes the peer
    remember the component that has the keyboard focus then, so that a late focus-in keeps
    it. Message thread only. */
class KeyboardFocusKeeper final : private juce::MouseListener
{
public:
    /** Watches clicks in watched and all its children, for as long as the keeper lives. */
    explicit KeyboardFocusKeeper (juce::Component& watched);
    ~KeyboardFocusKeeper() override;

private:
    /** A click has moved the focus, if at all, by the time its button is released; the
        components' own handlers of that release have run before the listeners'. */
    void mouseUp (const juce::MouseEvent&) override;

    /** Makes watched's peer remember the component that has the keyboard focus, when that
        component is in the peer, showing and wants the focus (the peer would not give it
        back otherwise); does nothing when the peer remembers it already. */
    void rememberFocusedComponent();

    juce::Component& watched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardFocusKeeper)
};
