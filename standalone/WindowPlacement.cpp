#include "WindowPlacement.h"

namespace
{
juce::Point<int> cornerOf (juce::BorderSize<int> frame)
{
    return { frame.getLeft(), frame.getTop() };
}

juce::Point<int> framePositionOf (const WindowPlacement::Geometry& geometry)
{
    return geometry.inside.getPosition() - cornerOf (geometry.frame);
}
} // namespace

WindowPlacement::WindowPlacement (Desktop& desktopToUse, std::optional<juce::Point<int>> place)
    : desktop (desktopToUse), savedPlace (place)
{
}

juce::Point<int> WindowPlacement::placeFor (juce::Point<int> insideSize, juce::BorderSize<int> frame) const
{
    const auto width = insideSize.x + frame.getLeftAndRight();
    const auto height = insideSize.y + frame.getTopAndBottom();

    if (savedPlace.has_value())
    {
        if (const auto area = desktop.userAreaAround ({ savedPlace->x, savedPlace->y, width, height }))
            return { juce::jlimit (area->getX(), juce::jmax (area->getX(), area->getRight() - width), savedPlace->x),
                     juce::jlimit (area->getY(), juce::jmax (area->getY(), area->getBottom() - height), savedPlace->y) };
    }

    if (const auto primary = desktop.primaryUserArea())
        return primary->getCentre() - juce::Point<int> (width / 2, height / 2);

    return desktop.getWindowBounds().getPosition() - cornerOf (frame);
}

void WindowPlacement::start (juce::uint32 nowMs)
{
    state = State::waitingForFrame;
    startedMs = nowMs;
    const auto bounds = desktop.getWindowBounds();
    plainSize = { bounds.getWidth(), bounds.getHeight() };
    heading.reset();
    requests = 0;
    checksSinceRequest = 0;
    checksAtPlace = 0;
    recording = false;
}

bool WindowPlacement::check (juce::uint32 nowMs)
{
    if (state == State::placed)
        return recordPlace (nowMs);

    // Where no window manager frames the window, or one never lets it stand where it
    // belongs, placement stops after a while: the window is where it is.
    if (nowMs - startedMs >= (juce::uint32) placementTimeLimitMs)
    {
        finish (nullptr);
        return recording;
    }

    // Judged on the server's own geometry: the framework's copy can stay behind it (a move
    // the framework asked for with a stale position lands without the framework hearing of
    // it), and then it would never come right by waiting for the framework.
    // A window that the window manager shows shaded, maximised or minimised is its to place:
    // placement waits until it shows the window as a plain window again.
    const auto geometry = desktop.readGeometry();
    if (! geometry.has_value() || geometry->shown != Shown::normally)
        return true;

    if (state == State::waitingForFrame)
        state = desktop.windowManagerAnnouncesFrames() || movesLearned ? State::movingToPlace
                                                                       : State::learningWhereMovesLand;

    if (state == State::learningWhereMovesLand)
    {
        if (! learnWhereMovesLand (*geometry))
            return true;

        state = State::movingToPlace;
    }

    // The framework moves the window by the frame announced on it, so it must know that
    // frame (a frame of zero included) before the window is judged or moved.
    if (! geometry->announcedFrame.has_value() || geometry->announcedFrame != geometry->frameKnownToFramework)
        return true;

    moveToPlace (*geometry);
    return state != State::placed || recording;
}

void WindowPlacement::moveToPlace (const Geometry& geometry)
{
    const auto windowBounds = desktop.getWindowBounds();
    const auto size = juce::Point<int> (windowBounds.getWidth(), windowBounds.getHeight());
    const auto target = placeFor (size, geometry.frame);
    heading = target;

    if (framePositionOf (geometry) == target)
    {
        // Done once the framework knows where the window stands, so that its next move or
        // resize starts from there. It does not always hear of the window manager's move by
        // itself; told the position, it asks the server to put the frame where it already
        // is. The size stays the window's own: one that differs on the server is a resize
        // still under way (or one the window manager answered late), never a size to take.
        // A move or resize of the framework's that was queued before still lands, so the
        // frame must also stand there at the next checks.
        if (geometry.inside != windowBounds)
        {
            checksAtPlace = 0;
            desktop.setWindowPosition (geometry.inside.getPosition());
        }
        else if (++checksAtPlace >= checksAtPlaceToFinish)
        {
            finish (&geometry);
        }
        return;
    }

    checksAtPlace = 0;

    if (requests >= maxRequests)
    {
        finish (&geometry);
        return;
    }

    // A request is repeated when the window manager moved the window since (an earlier
    // move of the framework's was still under way), or has not answered for a while.
    if (requests > 0 && geometry.inside.getPosition() == positionWhenAsked
        && ++checksSinceRequest < checksBeforeAskingAgain)
        return;

    ++requests;
    checksSinceRequest = 0;
    positionWhenAsked = geometry.inside.getPosition();

    if (! desktop.requestFramePlace (target, size))
        desktop.setWindowPosition (target + cornerOf (geometry.frame));
}

bool WindowPlacement::learnWhereMovesLand (const Geometry& geometry)
{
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
    const auto& inside = geometry.inside;
    const auto& frame = geometry.frame;
    const auto still = inside == insideAtLastCheck && inside == desktop.getWindowBounds();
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
        probePosition = framePositionOf (geometry);
        insideWhenProbed = inside.getPosition();
        desktop.requestPlainMove (probePosition);
        return false;
    }

    // A window manager that leaves the window where it is may not say so.
    const auto answered = inside.getPosition() != insideWhenProbed;
    if (answered ? checksStill < checksForStillness : ++checksSinceProbe < checksForNoAnswer)
        return false;

    auto offset = inside.getPosition() - probePosition;
    const auto possible = juce::isPositiveAndNotGreaterThan (offset.x, frame.getLeftAndRight())
                       && juce::isPositiveAndNotGreaterThan (offset.y, frame.getTopAndBottom());

    if (! possible)
    {
        if (probes < maxProbes)
        {
            probeSent = false;
            checksStill = 0;
            return false;
        }

        offset = cornerOf (frame);
    }

    desktop.announceFrame (juce::BorderSize<int> (offset.y, offset.x, frame.getTopAndBottom() - offset.y,
                                                  frame.getLeftAndRight() - offset.x));
    movesLearned = true;
    return true;
}

void WindowPlacement::finish (const Geometry* shownNormally)
{
    state = State::placed;

    // Where the frame stood at the check that ended placement, shown as a plain window, is
    // the first place recorded, at once: the window manager may be asked to shade, maximise
    // or minimise the window right after that check (a look now can already find it
    // shaded), and nothing may move the window once it is shown plainly again, so that it
    // might never be recorded otherwise.
    // Ended by its time limit while the window is shaded, maximised or minimised, the place
    // it was heading for stays the place to save, as it was while placement was under way.
    if (shownNormally != nullptr)
        lastNormalPlace = framePositionOf (*shownNormally);
    else if (const auto geometry = desktop.readGeometry(); geometry.has_value() && geometry->shown == Shown::normally)
        lastNormalPlace = framePositionOf (*geometry);
    else if (geometry.has_value() && heading.has_value())
        lastNormalPlace = heading;

    windowMovedOrResized();
}

void WindowPlacement::windowMovedOrResized()
{
    // A window manager's answer that moves the window can also hand it a size, which
    // reaches the framework only after the move: judged at the next checks, not here.
    checksAtPlace = 0;

    if (state == State::placed)
    {
        recording = true;
        candidateFrame.reset();
    }
}

bool WindowPlacement::recordPlace (juce::uint32 nowMs)
{
    if (! recording)
        return false;

    const auto geometry = desktop.readGeometry();
    if (! geometry.has_value() || geometry->shown != Shown::normally)
    {
        recording = false;
        return false;
    }

    const auto frameBounds = geometry->frame.addedTo (geometry->inside);
    if (candidateFrame != frameBounds)
    {
        candidateFrame = frameBounds;
        candidateSinceMs = nowMs;
        return true;
    }

    if (nowMs - candidateSinceMs >= (juce::uint32) msToRecordPlace)
    {
        lastNormalPlace = frameBounds.getPosition();
        recording = false;
    }

    return recording;
}

std::optional<juce::Point<int>> WindowPlacement::placeToSave()
{
    const auto geometry = desktop.readGeometry();

    // The place it is heading for is worked out for the window shown plainly: the size of a
    // maximised window would keep the saved place within the work area as if the window
    // filled it.
    if (state != State::placed)
        return heading.has_value() ? heading
                                   : placeFor (plainSize, geometry.has_value() ? geometry->frame : juce::BorderSize<int>());

    if (geometry.has_value() && geometry->shown == Shown::normally)
        return framePositionOf (*geometry);

    if (lastNormalPlace.has_value())
        return lastNormalPlace;

    if (geometry.has_value() && geometry->shown != Shown::minimised)
        return framePositionOf (*geometry);

    return std::nullopt;
}
