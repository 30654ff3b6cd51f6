#pragma once

#include "DelayLine.h"
#include "LazyZeroedBuffer.h"
#include "ModulationLfo.h"

#include <array>
#include <vector>

/** The figure-eight plate engine: low-passed input, four input diffusers, a tank of two
    cross-coupled halves (modulated all-pass, delay, damping, all-pass, delay) with a fixed
    decay, and two early-reflection lines fed straight from the filtered input.

    Every buffer is reserved at its capacity at construction, zeroed, and only becomes
    resident memory once written. A reset does not clear the
    buffers at once: it starts a clear that `process` spreads over the next blocks (a bounded
    amount per block, so the audio thread never wipes a megabyte in one go); until it is done
    the engine stays silent and passes the dry signal scaled by `outputGain`. */
class PlateReverb final
{
public:
    PlateReverb();

    /** Sets every length and tap for the rate (Hz) and starts a clear (neither when the
        integer rate is unchanged), and makes resident what the rings reach at that rate, so
        the audio thread takes no page fault in them. Audio stopped. */
    void prepare (float newSampleRate) noexcept;

    /** Starts a clear of every buffer; filters, positions and LFO phases return to 0 at once.
        Any thread that owns the engine; cheap. */
    void reset() noexcept;

    /** Clears the rest of a started clear at once. For callers off the audio thread (tests). */
    void finishClear() noexcept;

    /** True while a started clear is still running. */
    bool isClearing() const noexcept { return clearSpan < (int) clearSpans.size(); }

    /** Adds the reverb to both channels in place; tailOnly feeds no new input. Audio thread. */
    void process (float* left, float* right, int numSamples, bool tailOnly) noexcept;

    /** Floats cleared per `process` call while a clear is running. */
    static constexpr int clearBudget = 65536;

    float sampleRate = 0.0f;
    float wetGain = 0.0f;
    float outputGain = 1.0f;

    /** Chamberlin state-variable low-pass run four times per sample. The four runs are
        linear in the state (low, band) and the input, so `design` folds them into one
        step: state = stepMatrix * state + stepInput * input + stepOffset, with the tiny
        offset each run adds to keep the integrator out of denormals. */
    struct StateVariableFilter
    {
        float internalRate = 4.0f * 48000.0f;
        int type = 0;
        float frequency = 1000.0f;
        float q = 1.0f;
        float damping = 2.0f;
        float g = 0.0f;
        float low = 0.0f, band = 0.0f;
        float output = 0.0f;
        std::array<float, 4> stepMatrix { 1.0f, 0.0f, 0.0f, 1.0f }; // row-major 2 x 2
        std::array<float, 2> stepInput {};
        std::array<float, 2> stepOffset {};

        void design (float fs, float hz) noexcept;
        void clear() noexcept { low = band = output = 0.0f; }
        float process (float input) noexcept;
    };

    /** A ring whose position moves up: reads the sample written `length` samples ago, with up
        to seven taps that move along with it. */
    struct Ring
    {
        LazyZeroedBuffer buffer;
        int length = 0;
        int position = 0;
        std::array<int, 7> tapDistances {}; // from the write position, each below `length`
        std::array<float, 7> tapOffsets {};
        int numTaps = 0;
        float seconds = 0.0f;

        /** The ring's buffer, length, position and taps as plain values for the sample loop,
            which keeps them in registers (on the members it would reload them after every
            store of a float); hand the position back with `keep`. */
        struct Cursor
        {
            float* samples;
            int length;
            int position;
            std::array<int, 7> tapDistances;

            float front() const noexcept { return samples[(size_t) position]; }
            float tap (int index) const noexcept
            {
                auto at = position + tapDistances[(size_t) index];
                if (at >= length)
                    at -= length;
                return samples[(size_t) at];
            }
            void push (float x) noexcept
            {
                samples[(size_t) position] = x;

                if (++position >= length)
                    position = 0;
            }
        };

        Ring (int capacity, float lengthSeconds, std::initializer_list<float> offsets);
        void prepare (float fs) noexcept;
        Cursor cursor() noexcept { return { buffer.data(), length, position, tapDistances }; }
        void keep (const Cursor& moved) noexcept { position = moved.position; }
    };

    /** Ring plus all-pass arithmetic; its taps read the stored v values. */
    struct Allpass
    {
        Ring ring;
        float g = 0.0f;
        /** One sample through an all-pass of coefficient g on a cursor of its ring. */
        static float process (Ring::Cursor& ring, float g, float x) noexcept
        {
            const auto a = ring.front();
            const auto v = x - g * a;
            ring.push (v);
            return g * v + a;
        }
    };

    /** All-pass whose delay swings around its base with its own LFO. */
    struct ModulatedAllpass
    {
        static constexpr int capacity = 20001;
        DelayLine line { capacity };
        ModulationLfo lfo;
        float g = 0.8f;
        float baseSeconds = 0.0f;
        float baseDelay = 0.0f;
        float rateHz = 1.0f;

        void prepare (float fs) noexcept;
        /** One sample through the all-pass on a cursor of its line, at the base delay plus
            swing (this sample's LFO value). */
        float process (DelayLine::Cursor& cursor, float swing, float x) const noexcept
        {
            const auto a = cursor.read (baseDelay + swing);
            cursor.advanceRead();
            const auto v = x + g * a;
            cursor.write (v);
            return a - g * v;
        }
    };

    std::array<StateVariableFilter, 2> inputFilters;
    std::array<StateVariableFilter, 2> dampingFilters;
    std::array<Ring, 4> tank;
    Ring earlyLeft, earlyRight;
    std::array<Allpass, 4> diffusers;
    std::array<Allpass, 2> tankAllpasses;
    std::array<ModulatedAllpass, 2> modulated;

private:
    void setRate (float newSampleRate) noexcept;
    /** Every plain ring (tank, early reflections, diffusers, tank all-passes). */
    std::array<Ring*, 12> rings() noexcept;
    void stepClear() noexcept;

    float feedbackLeft = 0.0f, feedbackRight = 0.0f;

    struct Span
    {
        float* data = nullptr;
        int size = 0;
    };
    std::vector<Span> clearSpans;
    int clearSpan = 0;
    int clearOffset = 0;
};
