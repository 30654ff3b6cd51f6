#include "ConvolutionQueuePool.h"

#include <juce_dsp/juce_dsp.h>

#include <mutex>
#include <vector>

namespace
{
struct IdleQueues
{
    // One queue is made here, inside the pool's own construction, so that everything
    // static a queue relies on outlives the pool and its last queues.
    IdleQueues() { idle.push_back (std::make_unique<juce::dsp::ConvolutionMessageQueue>()); }

    std::mutex mutex;
    std::vector<std::unique_ptr<juce::dsp::ConvolutionMessageQueue>> idle;
};

IdleQueues& idleQueues()
{
    static IdleQueues queues;
    return queues;
}
} // namespace

std::unique_ptr<juce::dsp::ConvolutionMessageQueue> ConvolutionQueuePool::take()
{
    auto& pool = idleQueues();
    {
        const std::lock_guard<std::mutex> lock (pool.mutex);
        if (! pool.idle.empty())
        {
            auto queue = std::move (pool.idle.back());
            pool.idle.pop_back();
            return queue;
        }
    }
    return std::make_unique<juce::dsp::ConvolutionMessageQueue>();
}

void ConvolutionQueuePool::giveBack (std::unique_ptr<juce::dsp::ConvolutionMessageQueue> queue)
{
    if (queue == nullptr)
        return;

    auto& pool = idleQueues();
    {
        const std::lock_guard<std::mutex> lock (pool.mutex);
        if (pool.idle.size() < maximumIdle)
        {
            pool.idle.push_back (std::move (queue));
            return;
        }
    }
    // Deleted outside the lock: it waits for its thread.
    queue.reset();
}
