#pragma once

namespace test
{
/** Counts the page faults (minor and major) of the thread that created the counter, from
    its creation on: the thread standing in for the audio thread.

    First it makes resident what a real-time host has resident before it starts audio (a
    host locks its memory): the program image, that is the code, constants and static data
    of the test program and of every library loaded, and half a megabyte of this thread's
    stack. Otherwise the first run of a stretch of code, or the first read of a library's
    constants, faults in a page of the image that nothing had touched before, and whether the
    system had already mapped that page along with its neighbours differs from run to run.
    What is left to fault is memory the code under test allocated or mapped for itself.
    Linux only. */
class PageFaultCounter final
{
public:
    PageFaultCounter() noexcept;

    /** Faults taken by this thread since this counter was created. */
    long count() const noexcept;

private:
    long startCount;
};

} // namespace test
