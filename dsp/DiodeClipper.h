#pragma once

/** Wright omega function ω(x): the w that solves w + ln w = x. A cubic (or
    x − ln x) start refined by one Newton-like step; plain exp(x) far left. */
double wrightOmega (double x) noexcept;

// Resistor into a pair of diodes to ground, solved in closed form with the
// Wright omega function and rendered with first-order antiderivative
// anti-aliasing, in double precision. The two diodes may have different
// ideality factors, which makes the clipping asymmetric. Three first-order
// sections and two gains around the curve make a whole drive stage.
// A plain value record; nothing is allocated.
struct DiodeClipper final
{
    // First-order section: y = b0·x + b1·x1 + a·y1 (a is added, not subtracted).
    struct Section
    {
        double b0 = 0.0, b1 = 0.0, a = 0.0;
        double x1 = 0.0, y1 = 0.0;

        double processSample (double x) noexcept
        {
            const double y = b0 * x + b1 * x1 + a * y1;
            x1 = x;
            y1 = y;
            return y;
        }

        /** Bilinear first-order high-pass at frequency hz for a sample period. */
        void setHighPass (double hz, double samplePeriod) noexcept;
        /** Bilinear first-order low-pass at frequency hz for a sample period. */
        void setLowPass (double hz, double samplePeriod) noexcept;
    };

    DiodeClipper() noexcept;

    /** Sets both ideality factors and recomputes the derived diode values.
        Call reset() afterwards so the antiderivative state matches. */
    void setIdealityFactors (double positive, double negative) noexcept;

    /** Static transfer curve f(v) of the clipper, in volts. */
    double transferCurve (double v) const noexcept;

    /** Amplifier input stage, in place: clipper then section B. Audio thread. */
    void process (float* samples, int count) noexcept;

    /** Overdrive stage, in place: section A, clipper, dry mix, sections B and C.
        Audio thread. */
    void processFiltered (float* samples, int count) noexcept;

    /** Clears the anti-aliasing memory and the section states; constants,
        gains and coefficients stay. */
    void reset() noexcept;

    double samplePeriod = 1.0 / 48000.0; // written and used by the owner
    double Is = 1.0e-12;                 // diode saturation current (A)
    double R = 1.0e3;                    // series resistance (Ω)
    double IsR = Is * R;
    double Vt = 26.0e-3; // thermal voltage (V)

    double nPos = 1.44, nVtPos = 0.0, invNVtPos = 0.0, halfSqPos = 0.0, kPos = 0.0;
    double nNeg = 1.44, nVtNeg = 0.0, invNVtNeg = 0.0, halfSqNeg = 0.0, kNeg = 0.0;

    Section sectionA, sectionB, sectionC;

    double inputGain = 1.0;
    double dryGain = 10.0; // processFiltered only

    double omega = 0.0;     // last Wright omega computed
    double prevInput = 0.0; // x[n − 1]
    double prevF = 0.0;     // F(x[n − 1])

private:
    double clipSample (double x) noexcept;
    double curveOnBranch (double v, bool positive) const noexcept;
    double antiderivative (double v, double w) const noexcept;
};
