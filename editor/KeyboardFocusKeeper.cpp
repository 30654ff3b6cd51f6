#include "KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& watchedComponent)
    : watched (watchedComponent)
{
    watched.addMouseListener (this, true);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    watched.removeMouseListener (this);
}

void KeyboardFocusKeeper::mouseUp (const juce::MouseEvent&)
{
    rememberFocusedComponent();
}

void KeyboardFocusKeeper::rememberFocusedComponent()
{
    auto* peer = watched.getPeer();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (peer == nullptr || focused == nullptr || focused->getPeer() != peer || ! focused->isShowing()
        || ! focused->getWantsKeyboardFocus() || peer->getLastFocusedSubcomponent() == focused)
        return;

    // The peer takes note of the focused component only when it loses the focus; losing
    // and regaining it at once leaves the same component focused and remembered. Its
    // focus-lost message arrives after the focus is back, so a label's editor stays open.
    peer->handleFocusLoss();
    peer->handleFocusGain();
}
