#include "CustomStandaloneFilterWindow.h"
#include "X11DesktopWindow.h"

#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

namespace juce
{
//==============================================================================
CustomStandaloneFilterWindow::CustomStandaloneFilterWindow (const String& title, Colour backgroundColour,
                                                            PropertySet* settingsToUse)
    : StandaloneFilterWindow (title, backgroundColour, settingsToUse, false, {}, nullptr, {}, false)
{
    // The framework's window has made its own content and editor by now. Ours replaces
    // them: first our constrainer (the framework's one points at its content), then the
    // old content goes, so the processor has no active editor when ours asks for one.
    // That editor leaves the processor the size it was last given, which is not always the
    // size restored: the framework's window fits it with a constrainer that takes the
    // window manager's frame for part of the window. Ours starts from the size restored.
    auto* processor = dynamic_cast<QoPluginAudioProcessor*> (getAudioProcessor());
    const auto restoredSize = processor != nullptr ? Point<int> (processor->windowWidth, processor->windowHeight) : Point<int>();

    setConstrainer (&decoratorConstrainer);
    clearContentComponent();

    if (processor != nullptr)
    {
        processor->windowWidth = restoredSize.x;
        processor->windowHeight = restoredSize.y;
    }

    auto* content = new MainContentComponent (*this);
    decoratorConstrainer.setMainContentComponent (content);
    setContentOwned (content, true);

    if (auto* editor = content->getEditor())
        setResizable (editor->isResizable(), false);

    placeWindow();
    publishTitle();
}

CustomStandaloneFilterWindow::~CustomStandaloneFilterWindow()
{
    stopTimer();

    // A window closed before its placement was done stands wherever the window manager has
    // it on the way there (twm, for one, first puts the frame's inside corner where the frame
    // belongs): the place it was being given is kept, or quick quits would creep.
    const auto framePosition = placementPending ? framePositionToPlace (getFrameOnServer()) : getFramePosition();

    // Same order as the framework's own teardown, done while our constrainer still exists.
    pluginHolder->stopPlaying();
    decoratorConstrainer.setMainContentComponent (nullptr);
    clearContentComponent();
    setConstrainer (nullptr);

    // The framework's destructor stores getX() and getY(), the inside of the window. Stored
    // so, a window manager that frames the window would move it by the frame at each start:
    // a new window is placed with its frame where the program asks. The window leaves the
    // screen first, so that taking the frame's position moves nothing there.
    removeFromDesktop();
    setTopLeftPosition (framePosition);
}

CustomStandaloneFilterWindow::MainContentComponent* CustomStandaloneFilterWindow::getMainContentComponent() const
{
    return dynamic_cast<MainContentComponent*> (getContentComponent());
}

BorderSize<int> CustomStandaloneFilterWindow::getNativeFrame() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

Point<int> CustomStandaloneFilterWindow::getFramePosition() const
{
    // Read from the X server where it can be: the framework's copy of the window's place
    // can stay behind a move that the window manager made.
    if (auto* peer = getPeer())
    {
        if (const auto inside = X11DesktopWindow::getInsideBounds (*peer))
        {
            const auto frame = getFrameOnServer();
            return inside->getPosition() - Point<int> (frame.getLeft(), frame.getTop());
        }
    }

    const auto frame = getNativeFrame();
    return getPosition() - Point<int> (frame.getLeft(), frame.getTop());
}

BorderSize<int> CustomStandaloneFilterWindow::getFrameOnServer() const
{
    if (auto* peer = getPeer())
        if (const auto frame = X11DesktopWindow::getFrameAround (*peer))
            return *frame;

    return getNativeFrame();
}

void CustomStandaloneFilterWindow::placeWindow()
{
    // While the window manager has not framed the window yet, its frame counts as zero here;
    // placeFrameOnceFramed puts the frame right once it is known.
    const auto frame = getNativeFrame();
    const auto position = framePositionToPlace (frame);
    setBoundsConstrained (frame.subtractedFrom (Rectangle<int> (position.x, position.y,
                                                                getWidth() + frame.getLeftAndRight(),
                                                                getHeight() + frame.getTopAndBottom())));
    placementPending = true;
    placementStarted = Time::getMillisecondCounter();
    placementRequests = 0;
    checksSinceRequest = 0;
    checksAtPlace = 0;

    // The window manager's frame and moves arrive as X events; the framework reports some
    // of them to the window as moves, but not all (a window framed where it already stood
    // does not move), so the window also looks by itself until the frame stands right.
    startTimer (20);
}

Point<int> CustomStandaloneFilterWindow::framePositionToPlace (BorderSize<int> frame) const
{
    const auto width = getWidth() + frame.getLeftAndRight();
    const auto height = getHeight() + frame.getTopAndBottom();
    const auto& displays = Desktop::getInstance().getDisplays();
    constexpr int absent = -100;

    if (auto* settings = pluginHolder->settings.get())
    {
        const auto x = settings->getIntValue ("windowX", absent);
        const auto y = settings->getIntValue ("windowY", absent);

        if (x != absent && y != absent)
        {
            if (const auto* display = displays.getDisplayForRect ({ x, y, width, height }))
            {
                const auto area = display->userArea;
                return { jlimit (area.getX(), jmax (area.getX(), area.getRight() - width), x),
                         jlimit (area.getY(), jmax (area.getY(), area.getBottom() - height), y) };
            }
        }
    }

    if (const auto* primary = displays.getPrimaryDisplay())
        return primary->userArea.getCentre() - Point<int> (width / 2, height / 2);

    return getPosition() - Point<int> (frame.getLeft(), frame.getTop());
}

namespace
{
// A request to move is repeated when the window manager moved the window since (some
// earlier move of the framework's was still under way), or when it has not answered after
// a while (about half a second of checks, at one check per 20 ms).
constexpr int checksBeforeAskingAgain = 25;
// A window manager that keeps the window elsewhere after several requests has its way.
constexpr int maxRequests = 8;
} // namespace

void CustomStandaloneFilterWindow::finishPlacement()
{
    placementPending = false;
    stopTimer();
}

void CustomStandaloneFilterWindow::placeFrameOnceFramed()
{
    if (! placementPending)
        return;

    // Where no window manager frames the window, or one never lets it stand where it
    // belongs, the window stops looking after a while: it is where it is.
    if (Time::getMillisecondCounter() - placementStarted >= (uint32) placementTimeLimitMs)
    {
        finishPlacement();
        return;
    }

    auto* peer = getPeer();

    if (peer == nullptr || ! isShowing() || ! X11DesktopWindow::isFramedByWindowManager (*peer))
        return;

    // Judged on the server's own geometry: the framework's copy can stay behind it (a move
    // the framework asked for with a stale position lands without the framework hearing of
    // it), and then it would never come right by waiting for the framework.
    const auto inside = X11DesktopWindow::getInsideBounds (*peer);
    const auto frame = X11DesktopWindow::getFrameAround (*peer);

    if (! inside.has_value() || ! frame.has_value())
        return;

    if (! X11DesktopWindow::windowManagerAnnouncesFrames (*peer) && ! learnWhereMovesLand (*peer, *inside, *frame))
        return;

    // The framework moves the window by the frame announced on it, so it must know that
    // frame (a frame of zero included) before the window is judged or moved.
    const auto announced = X11DesktopWindow::getFrameExtents (*peer);
    const auto knownFrame = peer->getFrameSizeIfPresent();

    if (! announced.has_value() || ! knownFrame || *announced != *knownFrame)
        return;

    const Point<int> frameCorner (frame->getLeft(), frame->getTop());
    const auto target = framePositionToPlace (*frame);

    if (inside->getPosition() - frameCorner == target)
    {
        // Done once the framework knows where the window stands, so that its next move or
        // resize starts from there. It does not always hear of the window manager's move by
        // itself; told the position, it asks the server to put the frame where it already
        // is. The size stays the window's own: one that differs on the server is a resize
        // still under way (or one the window manager answered late), never a size to take.
        // A move or resize of the framework's that was queued before still lands, so the
        // frame must also stand there at the next check.
        if (*inside != getBounds())
        {
            checksAtPlace = 0;
            setTopLeftPosition (inside->getPosition());
        }
        else if (++checksAtPlace >= 2)
        {
            finishPlacement();
        }
        return;
    }

    checksAtPlace = 0;

    if (placementRequests >= maxRequests)
    {
        finishPlacement();
        return;
    }

    if (placementRequests > 0 && inside->getPosition() == positionWhenAsked
        && ++checksSinceRequest < checksBeforeAskingAgain)
        return;

    ++placementRequests;
    checksSinceRequest = 0;
    positionWhenAsked = inside->getPosition();

    if (! X11DesktopWindow::requestInsideBounds (*peer, getBounds().withPosition (target + frameCorner)))
        setTopLeftPosition (target + frameCorner);
}

bool CustomStandaloneFilterWindow::learnWhereMovesLand (ComponentPeer& peer, Rectangle<int> inside, BorderSize<int> frame)
{
    if (movesLearned)
        return true;

    // A window manager that announces no frame is asked to keep the frame where it stands,
    // named as the framework names a place when it moves a framed window: the frame's
    // corner. Where the window then lands tells what the framework must take off a place
    // it asks for: twm, for one, puts the frame's inside corner (within its border) at the
    // place named, so that the window would creep by the border at each move. Announced
    // once (the framework keeps the first frame it reads), with the same total width and
    // height as the frame.
    //
    // Asked and judged only while the window stands still where the framework thinks it
    // is: a move of the framework's from a stale place, landing meanwhile, would be taken
    // for the answer. An answer that no such request could give is asked again.
    constexpr int checksForStillness = 2;
    constexpr int checksForNoAnswer = 50;
    constexpr int maxProbes = 3;

    const Point<int> frameCorner (frame.getLeft(), frame.getTop());
    const auto still = inside == insideAtLastCheck && inside == getBounds();
    insideAtLastCheck = inside;
    checksStill = still ? checksStill + 1 : 0;

    if (! probeSent)
    {
        if (checksStill < checksForStillness)
            return false;

        probeSent = true;
        ++probes;
        checksSinceProbe = 0;
        checksStill = 0;
        probePosition = inside.getPosition() - frameCorner;
        insideWhenProbed = inside.getPosition();
        X11DesktopWindow::requestPlainMove (peer, probePosition);
        return false;
    }

    // A window manager that leaves the window where it is may not say so.
    const auto answered = inside.getPosition() != insideWhenProbed;
    if (answered ? checksStill < checksForStillness : ++checksSinceProbe < checksForNoAnswer)
        return false;

    auto offset = inside.getPosition() - probePosition;
    const auto possible = isPositiveAndNotGreaterThan (offset.x, frame.getLeftAndRight())
                       && isPositiveAndNotGreaterThan (offset.y, frame.getTopAndBottom());

    if (! possible)
    {
        if (probes < maxProbes)
        {
            probeSent = false;
            checksStill = 0;
            return false;
        }

        offset = frameCorner;
    }

    X11DesktopWindow::announceFrame (peer, BorderSize<int> (offset.y, offset.x, frame.getTopAndBottom() - offset.y,
                                                            frame.getLeftAndRight() - offset.x));
    movesLearned = true;
    return true;
}

void CustomStandaloneFilterWindow::timerCallback()
{
    placeFrameOnceFramed();
}

void CustomStandaloneFilterWindow::moved()
{
    StandaloneFilterWindow::moved();

    // Judged at the next check, not here: a window manager's answer that moves the window
    // can also hand it a size, which reaches the content only after this; the place to ask
    // for depends on the window's size.
    checksAtPlace = 0;
}

void CustomStandaloneFilterWindow::setName (const String& newName)
{
    StandaloneFilterWindow::setName (newName);
    publishTitle();
}

void CustomStandaloneFilterWindow::parentHierarchyChanged()
{
    // Also called when the framework makes the window a new native peer.
    StandaloneFilterWindow::parentHierarchyChanged();
    publishTitle();
}

void CustomStandaloneFilterWindow::publishTitle()
{
    if (auto* peer = getPeer())
        X11DesktopWindow::setTitle (*peer, getName());
}

//==============================================================================
ComponentBoundsConstrainer* CustomStandaloneFilterWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    if (contentComponent == nullptr)
        return nullptr;

    if (auto* editor = contentComponent->getEditor())
        return editor->getConstrainer();

    return nullptr;
}

BorderSize<int> CustomStandaloneFilterWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    if (contentComponent == nullptr)
        return {};

    auto& window = contentComponent->getOwner();
    auto border = window.getNativeFrame().addedTo (window.getContentComponentBorder());

    if (contentComponent->isNotificationShown())
        border = border.addedTo (BorderSize<int> (MainContentComponent::NotificationArea::height, 0, 0, 0));

    return border;
}

void CustomStandaloneFilterWindow::DecoratorConstrainer::checkBounds (Rectangle<int>& bounds,
                                                                      const Rectangle<int>& previousBounds,
                                                                      const Rectangle<int>& limits,
                                                                      bool isStretchingTop, bool isStretchingLeft,
                                                                      bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();
    if (wrapped == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                 isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    // The editor judges the area it would get; the window keeps the requested position and
    // holds still the edges that are not being dragged.
    const auto border = getAdditionalBorder();
    const auto requested = bounds;

    auto editorBounds = border.subtractedFrom (bounds);
    wrapped->checkBounds (editorBounds, border.subtractedFrom (previousBounds), limits, isStretchingTop,
                          isStretchingLeft, isStretchingBottom, isStretchingRight);
    bounds = border.addedTo (editorBounds).withPosition (requested.getPosition());

    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());
    else if (isStretchingBottom && ! isStretchingTop)
        bounds = bounds.withY (previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());
    else if (isStretchingRight && ! isStretchingLeft)
        bounds = bounds.withX (previousBounds.getX());
}

//==============================================================================
CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::NotificationArea (Button::Listener* buttonListener)
    : notification ("notification", "AUDIO INPUT IS MUTED TO AVOID FEEDBACK LOOP !!"),
      unmuteButton ("UNMUTE INPUT")
{
    setOpaque (true);

    notification.setColour (Label::textColourId, TextColour);
    notification.setJustificationType (Justification::centred);

    unmuteButton.setLookAndFeel (&lookAndFeel);
    unmuteButton.setColour (TextButton::textColourOffId, TextColour);
    unmuteButton.setColour (TextButton::textColourOnId, TextColour.darker (0.05f));
    unmuteButton.setWantsKeyboardFocus (false);
    unmuteButton.setComponentID ("stxt");
    unmuteButton.addListener (buttonListener);

    addAndMakeVisible (notification);
    addAndMakeVisible (unmuteButton);
}

CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::~NotificationArea()
{
    unmuteButton.setLookAndFeel (nullptr);
}

void CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::paint (Graphics& g)
{
    g.fillAll (AccentOrange.darker (0.3f));
}

void CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::resized()
{
    // The button sits over the right end of the label, which stays centred on the whole bar.
    const auto buttonWidth = jmax (0, jmin (120, getWidth() - 6));
    unmuteButton.setBounds (getWidth() - 3 - buttonWidth, 3, buttonWidth, getHeight() - 6);

    notification.setBounds (getLocalBounds());
    notification.setFont (Font (0.8f * (float) getHeight()));
}

//==============================================================================
CustomStandaloneFilterWindow::MainContentComponent::MainContentComponent (CustomStandaloneFilterWindow& filterWindow)
    : owner (filterWindow),
      notification (this)
{
    auto& processor = *owner.getAudioProcessor();
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new GenericAudioProcessorEditor (processor));

    inputMuted.referTo (owner.pluginHolder->getMuteInputValue());

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());
    }

    addChildComponent (notification);

    if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
    {
        inputMuted.addListener (this);
        shouldShowNotification = (bool) inputMuted.getValue();
    }

    inputMutedChanged (shouldShowNotification);
}

CustomStandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        owner.getAudioProcessor()->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void CustomStandaloneFilterWindow::MainContentComponent::inputMutedChanged (bool isInputMuted)
{
    shouldShowNotification = isInputMuted;
    notification.setVisible (shouldShowNotification);

    if (editor != nullptr)
        fitToEditor();
}

Point<int> CustomStandaloneFilterWindow::MainContentComponent::sizeForEditor() const
{
    const auto editorArea = getLocalArea (editor.get(), editor->getLocalBounds());
    return { editorArea.getWidth(), editorArea.getHeight() + (shouldShowNotification ? NotificationArea::height : 0) };
}

void CustomStandaloneFilterWindow::MainContentComponent::fitToEditor()
{
    const auto size = sizeForEditor();
    setSize (size.x, size.y);
}

void CustomStandaloneFilterWindow::MainContentComponent::valueChanged (Value& value)
{
    inputMutedChanged ((bool) value.getValue());
}

void CustomStandaloneFilterWindow::MainContentComponent::buttonClicked (Button*)
{
    owner.pluginHolder->getMuteInputValue().setValue (false);
}

void CustomStandaloneFilterWindow::MainContentComponent::componentMovedOrResized (Component&, bool, bool wasResized)
{
    const ScopedValueSetter<bool> following (preventResizingEditor, true);

    if (wasResized)
        sizeRefusals = 0;

    if (editor != nullptr)
        fitToEditor();
}

void CustomStandaloneFilterWindow::MainContentComponent::resized()
{
    auto area = getLocalBounds();

    if (shouldShowNotification)
        notification.setBounds (area.removeFromTop (NotificationArea::height));

    if (editor == nullptr)
        return;

    // The editor keeps its own size here: the window's size follows the editor, never the
    // other way round. A size that reaches the content from outside is one the window
    // manager handed back, often an earlier size of the window that it answers late (the
    // framework's own content's, or the bare window's before it had content); an editor
    // that took it up (through its fixed ratio) would shrink or grow at every start.
    const auto topLeft = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
    editor->setTopLeftPosition (topLeft.roundToInt());

    if (preventResizingEditor)
        return;

    const auto wanted = sizeForEditor();

    if (getWidth() == wanted.x && getHeight() == wanted.y)
        return;

    // The window asks again for the editor's size. A window manager that keeps handing back
    // one and the same other size has its way after a few requests, rather than being
    // asked for ever; the editor keeps its size regardless.
    const Point<int> handedBack (getWidth(), getHeight());
    sizeRefusals = handedBack == lastSizeHandedBack ? sizeRefusals + 1 : 1;
    lastSizeHandedBack = handedBack;

    if (sizeRefusals <= maxSizeRefusals)
        fitToEditor();
}
} // namespace juce
