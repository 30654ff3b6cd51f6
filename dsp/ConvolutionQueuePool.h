#pragma once

#include <memory>

namespace juce::dsp
{
class ConvolutionMessageQueue;
}

/** Background loader queues for the cabinet's convolution, kept for reuse.

    Each queue owns a thread and a command buffer of about 400 KB that is zero-filled
    when it is made; making one costs milliseconds, and deleting one waits up to 10 ms
    for its thread to wake from its sleep. A convolution that takes its queue from here
    and gives it back when it is deleted makes creating and deleting a processor cheap.

    A queue serves one convolution at a time: only one thread may push to it. Commands
    still waiting for a deleted convolution hold only a weak reference to it and do
    nothing when they run. Any thread; a mutex guards the idle list. */
class ConvolutionQueuePool final
{
public:
    /** An idle queue, or a new one when none is idle. */
    static std::unique_ptr<juce::dsp::ConvolutionMessageQueue> take();

    /** Returns a queue whose convolution has been deleted. */
    static void giveBack (std::unique_ptr<juce::dsp::ConvolutionMessageQueue> queue);

    /** Idle queues kept at most; any beyond are deleted. */
    static constexpr size_t maximumIdle = 16;
};
