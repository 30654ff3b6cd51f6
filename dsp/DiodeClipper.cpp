/*
 * Implements a diode clipper with first-order antiderivative anti-aliasing. Each input x gives ω
 * and the antiderivative F(x), and the output is the slope of F between the previous input and x.
 * setIdealityFactors derives the per-branch constants that curveOnBranch, antiderivative and reset
 * read, so it must run before reset; the constructor calls them in that order.
 */
#include "DiodeClipper.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr double twoPi = 6.283185307179586476925;

// Below this the omega function equals exp(x) to double precision.
constexpr double expOnlyLimit = -3.34145955276862;

// Input step below which the difference quotient is numerically useless. A constant, not
// a function-local static, so the sample loop checks no guard.
constexpr double nearlyEqualInputs = 1.0e-12;
} // namespace

double wrightOmega (double x) noexcept
{
    if (x <= expOnlyLimit)
        return std::exp (x);

    double w = 0.0;
    if (x < 8.0)
        w = ((0.04775931364975583 - 0.0013142931498778 * x) * x + 0.3631952663804445) * x + 0.6313183464296682;
    else
        w = x - std::log (x);

    // One correction step for w = e^(x − w), dividing by w + 1, which is that equation's slope at
    // its root.
    return w - (w - std::exp (x - w)) / (w + 1.0);
}

void DiodeClipper::Section::setHighPass (double hz, double period) noexcept
{
    const double x = twoPi * hz * period;
    // At 48 kHz and 100 Hz, x ≈ 0.01309, b0 ≈ 0.9935 and a ≈ 0.9870; b0 + b1 = 0, so DC is
    // removed.
    b0 = 2.0 / (x + 2.0);
    b1 = -2.0 / (x + 2.0);
    a = (2.0 - x) / (x + 2.0);
}

void DiodeClipper::Section::setLowPass (double hz, double period) noexcept
{
    const double x = twoPi * hz * period;
    // Here b0 + b1 equals 1 − a, so the gain at DC is exactly 1.
    b0 = x / (x + 2.0);
    b1 = x / (x + 2.0);
    a = (2.0 - x) / (x + 2.0);
}

DiodeClipper::DiodeClipper() noexcept
{
    // Runs before reset, which reads kPos and halfSqPos.
    setIdealityFactors (nPos, nNeg);
    reset();
}

void DiodeClipper::setIdealityFactors (double positive, double negative) noexcept
{
    const auto derive = [this] (double n, double& nVt, double& invNVt, double& halfSq, double& k)
    {
        nVt = n * Vt;
        invNVt = 1.0 / nVt;
        halfSq = -(nVt * nVt) * 0.5;
        // k puts the origin on the curve. With a = IsR / nVt, ω(ln a + a) = a, so at v = 0 both
        // branches give ±(IsR − nVt·a) = 0.
        k = std::log (IsR / nVt) + IsR / nVt;
    };

    nPos = positive;
    nNeg = negative;
    derive (nPos, nVtPos, invNVtPos, halfSqPos, kPos);
    derive (nNeg, nVtNeg, invNVtNeg, halfSqNeg, kNeg);
}

double DiodeClipper::transferCurve (double v) const noexcept
{
    return curveOnBranch (v, v >= 0.0);
}

double DiodeClipper::curveOnBranch (double v, bool positive) const noexcept
{
    if (positive)
        return v + IsR - nVtPos * wrightOmega (v * invNVtPos + kPos);

    return v - IsR + nVtNeg * wrightOmega (kNeg - v * invNVtNeg);
}

double DiodeClipper::antiderivative (double v, double w) const noexcept
{
    const double halfSq = v >= 0.0 ? halfSqPos : halfSqNeg;
    // Picks the branch by the sign of v, as clipSample does when it computes the ω it passes in.
    return halfSq * w * (w + 2.0) + IsR * v + v * v * 0.5;
}

double DiodeClipper::clipSample (double x) noexcept
{
    const bool positive = x >= 0.0;
    omega = positive ? wrightOmega (x * invNVtPos + kPos) : wrightOmega (kNeg - x * invNVtNeg);
    const double fx = antiderivative (x, omega);

    double y = 0.0;
    // Inputs closer than 1e-12 would divide rounding noise by almost zero, so the curve at their
    // midpoint, which the quotient tends to, is used instead.
    if (std::abs (x - prevInput) < nearlyEqualInputs)
    {
        // Nearly equal inputs: the curve at the midpoint, on the branch of x.
        y = curveOnBranch ((x + prevInput) * 0.5, positive);
    }
    else
    {
        y = (fx - prevF) / (x - prevInput);
    }

    prevInput = x;
    prevF = fx;
    return y;
}

void DiodeClipper::process (float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        const double x = static_cast<double> (samples[i]) * inputGain;
        samples[i] = static_cast<float> (sectionB.processSample (clipSample (x)));
    }
}

void DiodeClipper::processFiltered (float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    for (int i = 0; i < count; ++i)
    {
        const double s = samples[i];
        const double v = sectionA.processSample (s * inputGain);
        // The dry signal skips section A and inputGain, is scaled by dryGain and joins the clipped
        // signal before B and C.
        const double u = s * dryGain + clipSample (v);
        samples[i] = static_cast<float> (sectionC.processSample (sectionB.processSample (u)));
    }
}

void DiodeClipper::reset() noexcept
{
    // ω at v = 0 on the positive branch. The IsR·v and v²/2 terms vanish, so prevF equals F(0) and
    // the first quotient starts from a resting input.
    omega = wrightOmega (kPos);
    prevInput = 0.0;
    prevF = omega * (omega + 2.0) * halfSqPos;

    for (Section* section : { &sectionA, &sectionB, &sectionC })
        section->x1 = section->y1 = 0.0;
}
