#include "CustomStandaloneFilterWindow.h"
#include "X11DesktopWindow.h"

#include "disk/NumberForm.h"
#include "processor/QoPluginAudioProcessor.h"
#include "processor/constants/LookConstants.h"

#include <cstring>

//==============================================================================
CustomStandaloneFilterWindow::CustomStandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                                            juce::PropertySet* settingsToUse)
    : juce::StandaloneFilterWindow (title, backgroundColour, withPlaceInRange (settingsToUse), false, {}, nullptr, {}, false),
      placement (*this, savedPlaceIn (settingsToUse))
{
    // The framework's window has made its own content and editor by now. Ours replaces
    // them: first our constrainer (the framework's one points at its content), then the
    // old content goes, so the processor has no active editor when ours asks for one.
    // That editor leaves the processor the size it was last given, which is not always the
    // size restored: the framework's window fits it with a constrainer that takes the
    // window manager's frame for part of the window. Ours starts from the size restored.
    auto* processor = dynamic_cast<QoPluginAudioProcessor*> (getAudioProcessor());
    const auto restoredSize = processor != nullptr ? juce::Point<int> (processor->windowWidth, processor->windowHeight) : juce::Point<int>();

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

    // Read while the window is still on the screen; without a window manager's frame to go
    // by, the window's own corner.
    const auto nativeFrame = getNativeFrame();
    const auto framePosition = placement.placeToSave()
                                   .value_or (getPosition() - juce::Point<int> (nativeFrame.getLeft(), nativeFrame.getTop()));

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

namespace
{
/** A saved coordinate read once, by the program's own number reader (the framework's wraps
    round past the range of int), and taken within what the X server holds: the framework
    adds the window's size to it, which must not overflow. Empty when it is no number. */
std::optional<int> savedCoordinate (const juce::PropertySet& settings, const char* key)
{
    const auto text = settings.getValue (key).trim();
    const auto* utf8 = text.toRawUTF8();
    const auto value = NumberForm::readDecimal (utf8, utf8 + std::strlen (utf8));
    if (! value.has_value())
        return std::nullopt;

    return (int) juce::jlimit ((double) WindowPlacement::smallestCoordinate,
                               (double) WindowPlacement::largestCoordinate, *value);
}
} // namespace

std::optional<juce::Point<int>> CustomStandaloneFilterWindow::savedPlaceIn (const juce::PropertySet* settings)
{
    // Only a place that is there counts as saved: any number, -100 included, is a place.
    if (settings == nullptr || ! settings->containsKey ("windowX") || ! settings->containsKey ("windowY"))
        return std::nullopt;

    const auto x = savedCoordinate (*settings, "windowX");
    const auto y = savedCoordinate (*settings, "windowY");
    if (! x.has_value() || ! y.has_value())
        return std::nullopt;

    return juce::Point<int> (*x, *y);
}

juce::PropertySet* CustomStandaloneFilterWindow::withPlaceInRange (juce::PropertySet* settings)
{
    // The framework's window reads the place itself, before this one can.
    if (settings == nullptr)
        return settings;

    for (const auto* key : { "windowX", "windowY" })
    {
        if (! settings->containsKey (key))
            continue;

        if (const auto coordinate = savedCoordinate (*settings, key))
        {
            if (settings->getValue (key) != juce::String (*coordinate))
                settings->setValue (key, *coordinate);
        }
        else
        {
            settings->removeValue (key);
        }
    }

    return settings;
}

juce::BorderSize<int> CustomStandaloneFilterWindow::getNativeFrame() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

juce::Point<int> CustomStandaloneFilterWindow::getFramePosition() const
{
    // Read from the X server where it can be: the framework's copy of the window's place
    // can stay behind a move that the window manager made.
    if (auto* peer = getPeer())
    {
        if (const auto inside = X11DesktopWindow::getInsideBounds (*peer))
        {
            const auto frame = getFrameOnServer();
            return inside->getPosition() - juce::Point<int> (frame.getLeft(), frame.getTop());
        }
    }

    const auto frame = getNativeFrame();
    return getPosition() - juce::Point<int> (frame.getLeft(), frame.getTop());
}

juce::BorderSize<int> CustomStandaloneFilterWindow::getFrameOnServer() const
{
    if (auto* peer = getPeer())
        if (const auto frame = X11DesktopWindow::getFrameAround (*peer))
            return *frame;

    return getNativeFrame();
}

bool CustomStandaloneFilterWindow::isShownMaximised() const
{
    if (auto* peer = getPeer())
        return X11DesktopWindow::getShownState (*peer).maximised;

    return false;
}

void CustomStandaloneFilterWindow::placeWindow()
{
    // While the window manager has not framed the window yet, its frame counts as zero here;
    // placement puts the frame right once it is known.
    const auto frame = getNativeFrame();
    const auto position = placement.placeFor ({ getWidth(), getHeight() }, frame);
    setBoundsConstrained (frame.subtractedFrom (juce::Rectangle<int> (position.x, position.y,
                                                                      getWidth() + frame.getLeftAndRight(),
                                                                      getHeight() + frame.getTopAndBottom())));

    // The window manager's frame and moves arrive as X events; the framework reports some
    // of them to the window as moves, but not all (a window framed where it already stood
    // does not move), so the window also looks by itself until the frame stands right.
    placement.start (juce::Time::getMillisecondCounter());
    startTimer (WindowPlacement::checkIntervalMs);
}

void CustomStandaloneFilterWindow::timerCallback()
{
    if (! placement.check (juce::Time::getMillisecondCounter()))
        stopTimer();
}

void CustomStandaloneFilterWindow::moved()
{
    juce::StandaloneFilterWindow::moved();

    if (getPeer() == nullptr)
        return;

    placement.windowMovedOrResized();

    // Once placed, the place is recorded once it stays (see WindowPlacement::placeToSave).
    if (! isTimerRunning())
        startTimer (WindowPlacement::checkIntervalMs);
}

std::optional<WindowPlacement::Geometry> CustomStandaloneFilterWindow::readGeometry()
{
    auto* peer = getPeer();
    if (peer == nullptr || ! isVisible() || ! X11DesktopWindow::isFramedByWindowManager (*peer))
        return std::nullopt;

    const auto inside = X11DesktopWindow::getInsideBounds (*peer);
    if (! inside.has_value())
        return std::nullopt;

    WindowPlacement::Geometry geometry;
    geometry.inside = *inside;
    geometry.announcedFrame = X11DesktopWindow::getFrameExtents (*peer);
    if (const auto known = peer->getFrameSizeIfPresent())
        geometry.frameKnownToFramework = *known;

    const auto shown = X11DesktopWindow::getShownState (*peer);
    if (shown.minimised)
    {
        geometry.shown = WindowPlacement::Shown::minimised;
        return geometry;
    }

    const auto frame = X11DesktopWindow::getFrameAround (*peer);
    if (! frame.has_value())
        return std::nullopt;

    geometry.frame = *frame;
    geometry.shown = shown.shaded      ? WindowPlacement::Shown::shaded
                   : shown.maximised   ? WindowPlacement::Shown::maximised
                                       : WindowPlacement::Shown::normally;
    return geometry;
}

bool CustomStandaloneFilterWindow::windowManagerAnnouncesFrames()
{
    auto* peer = getPeer();
    return peer != nullptr && X11DesktopWindow::windowManagerAnnouncesFrames (*peer);
}

juce::Rectangle<int> CustomStandaloneFilterWindow::getWindowBounds()
{
    return getBounds();
}

void CustomStandaloneFilterWindow::setWindowPosition (juce::Point<int> insidePosition)
{
    setTopLeftPosition (insidePosition);
}

bool CustomStandaloneFilterWindow::requestFramePlace (juce::Point<int> framePosition, juce::Point<int> insideSize)
{
    auto* peer = getPeer();
    return peer != nullptr && X11DesktopWindow::requestFramePlace (*peer, framePosition, insideSize);
}

void CustomStandaloneFilterWindow::requestPlainMove (juce::Point<int> position)
{
    if (auto* peer = getPeer())
        X11DesktopWindow::requestPlainMove (*peer, position);
}

void CustomStandaloneFilterWindow::announceFrame (juce::BorderSize<int> frame)
{
    if (auto* peer = getPeer())
        X11DesktopWindow::announceFrame (*peer, frame);
}

std::optional<juce::Rectangle<int>> CustomStandaloneFilterWindow::userAreaAround (juce::Rectangle<int> area)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (area))
        return X11DesktopWindow::getUsableArea (*display);

    return std::nullopt;
}

std::optional<juce::Rectangle<int>> CustomStandaloneFilterWindow::primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return X11DesktopWindow::getUsableArea (*display);

    return std::nullopt;
}

void CustomStandaloneFilterWindow::setName (const juce::String& newName)
{
    juce::StandaloneFilterWindow::setName (newName);
    publishTitle();
}

void CustomStandaloneFilterWindow::parentHierarchyChanged()
{
    // Also called when the framework makes the window a new native peer.
    juce::StandaloneFilterWindow::parentHierarchyChanged();
    publishTitle();
}

void CustomStandaloneFilterWindow::publishTitle()
{
    if (auto* peer = getPeer())
        X11DesktopWindow::setTitle (*peer, getName());
}

//==============================================================================
juce::ComponentBoundsConstrainer* CustomStandaloneFilterWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    if (contentComponent == nullptr)
        return nullptr;

    if (auto* editor = contentComponent->getEditor())
        return editor->getConstrainer();

    return nullptr;
}

juce::BorderSize<int> CustomStandaloneFilterWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    if (contentComponent == nullptr)
        return {};

    auto& window = contentComponent->getOwner();
    auto border = window.getNativeFrame().addedTo (window.getContentComponentBorder());

    if (contentComponent->isNotificationShown())
        border = border.addedTo (juce::BorderSize<int> (MainContentComponent::NotificationArea::height, 0, 0, 0));

    return border;
}

void CustomStandaloneFilterWindow::DecoratorConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                      const juce::Rectangle<int>& previousBounds,
                                                                      const juce::Rectangle<int>& limits,
                                                                      bool isStretchingTop, bool isStretchingLeft,
                                                                      bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();
    if (wrapped == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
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
CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::NotificationArea (juce::Button::Listener* buttonListener)
    : notification ("notification", "AUDIO INPUT IS MUTED TO AVOID FEEDBACK LOOP !!"),
      unmuteButton ("UNMUTE INPUT")
{
    setOpaque (true);

    notification.setColour (juce::Label::textColourId, TextColour);
    notification.setJustificationType (juce::Justification::centred);

    unmuteButton.setLookAndFeel (&lookAndFeel);
    unmuteButton.setColour (juce::TextButton::textColourOffId, TextColour);
    unmuteButton.setColour (juce::TextButton::textColourOnId, TextColour.darker (0.05f));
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

void CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    g.fillAll (AccentOrange.darker (0.3f));
}

void CustomStandaloneFilterWindow::MainContentComponent::NotificationArea::resized()
{
    // The button sits over the right end of the label, which stays centred on the whole bar.
    const auto buttonWidth = juce::jmax (0, juce::jmin (120, getWidth() - 6));
    unmuteButton.setBounds (getWidth() - 3 - buttonWidth, 3, buttonWidth, getHeight() - 6);

    notification.setBounds (getLocalBounds());
    notification.setFont (juce::Font (0.8f * (float) getHeight()));
}

//==============================================================================
CustomStandaloneFilterWindow::MainContentComponent::MainContentComponent (CustomStandaloneFilterWindow& filterWindow)
    : owner (filterWindow),
      notification (this)
{
    auto& processor = *owner.getAudioProcessor();
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new juce::GenericAudioProcessorEditor (processor));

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

juce::Point<int> CustomStandaloneFilterWindow::MainContentComponent::sizeForEditor() const
{
    const auto editorArea = getLocalArea (editor.get(), editor->getLocalBounds());
    return { editorArea.getWidth(), editorArea.getHeight() + (shouldShowNotification ? NotificationArea::height : 0) };
}

void CustomStandaloneFilterWindow::MainContentComponent::fitToEditor()
{
    const auto size = sizeForEditor();
    setSize (size.x, size.y);
}

void CustomStandaloneFilterWindow::MainContentComponent::valueChanged (juce::Value& value)
{
    inputMutedChanged ((bool) value.getValue());
}

void CustomStandaloneFilterWindow::MainContentComponent::buttonClicked (juce::Button*)
{
    owner.pluginHolder->getMuteInputValue().setValue (false);
}

void CustomStandaloneFilterWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only the editor's size counts: where it stands within the content is the content's.
    if (! wasResized)
        return;

    const juce::ScopedValueSetter<bool> following (preventResizingEditor, true);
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
    // that took it up (through its fixed ratio) would shrink or grow at every start. In a
    // larger area (a maximised window, or a window manager that insists on a size) the
    // editor stands centred.
    const auto editorArea = getLocalArea (editor.get(), editor->getLocalBounds());
    const juce::Point<int> margin (juce::jmax (0, (area.getWidth() - editorArea.getWidth()) / 2),
                                   juce::jmax (0, (area.getHeight() - editorArea.getHeight()) / 2));
    const auto topLeft = (area.getTopLeft() + margin).toFloat().transformedBy (editor->getTransform().inverted());
    editor->setTopLeftPosition (topLeft.roundToInt());

    if (preventResizingEditor)
        return;

    const auto wanted = sizeForEditor();

    if (getWidth() == wanted.x && getHeight() == wanted.y)
        return;

    // A maximised window keeps the window manager's size until it is restored: asked for
    // the editor's size, some window managers would take the window out of its maximised
    // state, others refuse again and again.
    if (owner.isShownMaximised())
        return;

    // The window asks again for the editor's size. A window manager that keeps handing back
    // one and the same other size has its way after a few requests, rather than being
    // asked for ever; the editor keeps its size regardless.
    const juce::Point<int> handedBack (getWidth(), getHeight());
    sizeRefusals = handedBack == lastSizeHandedBack ? sizeRefusals + 1 : 1;
    lastSizeHandedBack = handedBack;

    if (sizeRefusals <= maxSizeRefusals)
        fitToEditor();
}

void CustomStandaloneFilterWindow::MainContentComponent::paint (juce::Graphics& g)
{
    if (editor != nullptr)
        g.excludeClipRegion (getLocalArea (editor.get(), editor->getLocalBounds()));

    g.fillAll (BackgroundColour);
}
