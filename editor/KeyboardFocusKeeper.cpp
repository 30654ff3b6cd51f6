#include "KeyboardFocusKeeper.h"

#include "editor/X11EmbeddedWindow.h"

namespace
{
/** The property that marks a component taking keys; see KeyboardFocusKeeper::takesKeys. */
const juce::Identifier takesKeysProperty { "veskaTakesKeys" };

/** How often, after one click, the focus is taken back from a host that moved it within its
    own window while the field that click opened was open. A click makes at most two such
    moves (the window manager focuses the host's window, the host focuses a window of its
    own); one more leaves room, and a host that goes on taking it keeps it. */
constexpr int focusReclaimsPerClick = 3;

/** How often queued keys are looked for while a field has the keys: well within the time
    between two keys typed fast. */
constexpr int queuedEventsIntervalMilliseconds = 20;

/** How often, while no field has the keys, the keeper looks whether the X focus sits in the
    editor's window: well within the time between a click and the first key typed after it. */
constexpr int strayFocusIntervalMilliseconds = 50;
} // namespace

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& watchedComponent)
    : watched (watchedComponent)
{
    watched.addMouseListener (this, true);
    watched.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    watched.removeComponentListener (this);
    watched.removeMouseListener (this);
}

void KeyboardFocusKeeper::takesKeys (juce::Component& component)
{
    component.getProperties().set (takesKeysProperty, true);
}

void KeyboardFocusKeeper::mouseDown (const juce::MouseEvent&)
{
    focusReclaimsLeft = focusReclaimsPerClick;
    routeKeys();
}

void KeyboardFocusKeeper::mouseUp (const juce::MouseEvent&)
{
    rememberFocusedComponent();
    routeKeys();
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component*)
{
    routeKeys();
}

void KeyboardFocusKeeper::componentParentHierarchyChanged (juce::Component&)
{
    routeKeys();
}

juce::Component* KeyboardFocusKeeper::focusedKeyTaker() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused->getPeer() == nullptr || focused->getPeer() != watched.getPeer() || ! focused->isShowing())
        return nullptr;

    const auto takesKeys = dynamic_cast<juce::TextEditor*> (focused) != nullptr || focused->getProperties().contains (takesKeysProperty);
    return takesKeys ? focused : nullptr;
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

void KeyboardFocusKeeper::followTextOf (juce::Component* field)
{
    if (auto* textEditor = dynamic_cast<juce::TextEditor*> (field))
        fieldText.referTo (textEditor->getTextValue());
    else
        fieldText.referTo (juce::Value());
}

void KeyboardFocusKeeper::routeKeys()
{
    auto* taker = focusedKeyTaker();

    auto* peer = watched.getPeer();
    const auto embedding = peer != nullptr ? X11EmbeddedWindow::embeddingOf (*peer) : X11EmbeddedWindow::Embedding::ownWindow;
    if (embedding != X11EmbeddedWindow::Embedding::embedded)
    {
        // A window that may yet turn out to be embedded is looked at again until it is
        // known: nothing else routes the keys once the host's window is taken by the
        // window manager.
        embeddingUnknown = embedding == X11EmbeddedWindow::Embedding::notKnownYet;
        if (embeddingUnknown)
            startTimer (strayFocusIntervalMilliseconds);
        else
            stopTimer();

        followTextOf (taker);
        return;
    }

    embeddingUnknown = false;

    if (taker != nullptr)
    {
        fieldWithKeys = taker;
        followTextOf (taker);
        startTimer (queuedEventsIntervalMilliseconds);
        X11EmbeddedWindow::selectKeyEvents (*peer, true);
        if (! X11EmbeddedWindow::hasFocus (*peer))
            peer->grabFocus();
        return;
    }

    // The field lost the keyboard focus because the host moved the X focus within its own
    // window: the field is still open (a label closes its editor only on the text editor's
    // focus-lost message, which comes after this call), and takes the focus back.
    if (auto* field = fieldWithKeys.getComponent();
        field != nullptr && field->isShowing() && focusReclaimsLeft > 0 && X11EmbeddedWindow::hostHasFocus (*peer))
    {
        --focusReclaimsLeft;
        peer->grabFocus();
        field->grabKeyboardFocus();
        if (field->hasKeyboardFocus (false))
            return;
    }

    fieldWithKeys = nullptr;
    followTextOf (nullptr);
    startTimer (strayFocusIntervalMilliseconds);
    X11EmbeddedWindow::selectKeyEvents (*peer, false);
    X11EmbeddedWindow::giveFocusToHost (*peer);
}

void KeyboardFocusKeeper::timerCallback()
{
    auto* peer = watched.getPeer();
    if (peer == nullptr)
        return;

    if (fieldWithKeys != nullptr)
    {
        X11EmbeddedWindow::handleQueuedEvents (*peer);
        return;
    }

    if (embeddingUnknown)
    {
        routeKeys();
        return;
    }

    // The framework marks the program active whenever one of its windows gets the X focus,
    // so the server is asked only then.
    if (juce::Process::isForegroundProcess() && X11EmbeddedWindow::hasFocus (*peer))
        routeKeys();
}
