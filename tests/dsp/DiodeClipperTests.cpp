/*
 * Checks the Wright omega approximation against a Newton-converged solution and against exact
 * special cases. It then checks the diode clipper: its static transfer curve against reference
 * values, and what process and processFiltered output when filter sections are made into wires or
 * left undesigned. A last test checks the state that reset restores. The helpers build a clipper
 * with the given ideality factors and reset it, so each test starts from that start state.
 */
#include "dsp/DiodeClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Returns the clipper by value, already reset, so the first processed sample starts from reset's
// state for these factors.
DiodeClipper clipperWith (double positive, double negative)
{
    DiodeClipper c;
    c.setIdealityFactors (positive, negative);
    c.reset();
    return c;
}

// Section B as a wire, so process() shows the clipper itself.
void passSectionB (DiodeClipper& c)
{
    // With b1 and a zeroed, no past input or output reaches the output, and b0 = 1 passes the
    // current sample at unit gain.
    c.sectionB.b0 = 1.0;
    c.sectionB.b1 = 0.0;
    c.sectionB.a = 0.0;
}
} // namespace

// The approximation is deliberately cheap (one refinement step), so it is held
// to a few hundredths against a fully converged solution, and must rise.
TEST (WrightOmega, StaysCloseToTheConvergedSolutionAndRises)
{
    // Wright omega is positive for every real argument, so starting at 0 lets the first rise check
    // pass.
    double previous = 0.0;
    for (double x = -3.3; x < 60.0; x += 0.05)
    {
        // Starting guess: exp(x) on the left, x − ln x on the right. Then 50 Newton steps on w +
        // ln w − x = 0, whose derivative is 1 + 1/w, hence the factor w / (w + 1).
        double exact = x < 1.0 ? std::exp (x) : x - std::log (x);
        for (int i = 0; i < 50; ++i)
            exact -= (exact + std::log (exact) - x) * exact / (exact + 1.0);

        // Each point must lie within 0.05 of the converged value and must be strictly above the
        // previous point, over −3.3 … 60 in steps of 0.05.
        const double w = wrightOmega (x);
        ASSERT_NEAR (w, exact, 0.05) << "x = " << x;
        ASSERT_GT (w, previous) << "x = " << x;
        previous = w;
    }
}

// Compared with EXPECT_EQ rather than a tolerance: each listed argument must give the very same
// double as std::exp.
TEST (WrightOmega, FarLeftArgumentsReturnExpExactly)
{
    for (double x : { -3.34145955276862, -5.0, -17.75, -40.0 })
        EXPECT_EQ (wrightOmega (x), std::exp (x)) << "x = " << x;
}

TEST (WrightOmega, EightUsesTheLogarithmicStart)
{
    const double start = 8.0 - std::log (8.0);
    const double expected = start - (start - std::exp (8.0 - start)) / (start + 1.0);
    EXPECT_EQ (wrightOmega (8.0), expected);
}

// Small inputs pass almost unchanged (0.1 gives 0.09999999, held to 1e-9), while 2.0 is squeezed
// to about 1.058. The two factor pairs give different levels for +1 and −1 (0.927 against −0.919),
// which shows the asymmetry.
TEST (DiodeClipper, TransferCurveMatchesReferenceValues)
{
    struct Case
    {
        double nPos, nNeg, v, expected, tolerance;
    };
    for (const auto& c : { Case{ 1.97, 1.94, 0.1, 0.0999999940, 1e-9 }, Case{ 1.97, 1.94, 0.5, 0.4999826, 1e-7 },
                           Case{ 1.97, 1.94, 1.0, 0.9272274, 1e-7 }, Case{ 1.97, 1.94, 2.0, 1.0577520, 1e-7 },
                           Case{ 1.97, 1.94, -1.0, -0.9186755, 1e-7 }, Case{ 1.44, 1.34, 0.5, 0.4993692, 1e-7 },
                           Case{ 1.44, 1.34, 1.0, 0.7258989, 1e-7 }, Case{ 1.44, 1.34, -1.0, -0.6810957, 1e-7 } })
    {
        const auto clipper = clipperWith (c.nPos, c.nNeg);
        EXPECT_NEAR (clipper.transferCurve (c.v), c.expected, c.tolerance)
            << "n " << c.nPos << "/" << c.nNeg << ", v = " << c.v;
    }
}

// With a 20 Hz high-pass as section B, 64 zeros must come out within 1e-16, and so must section
// B's last output. This means reset's start state stands for zero input with no offset.
TEST (DiodeClipper, ZeroInputAfterResetGivesZero)
{
    auto clipper = clipperWith (1.97, 1.94);
    clipper.sectionB.setHighPass (20.0, clipper.samplePeriod);
    std::vector<float> block (64, 0.0f);
    clipper.process (block.data(), static_cast<int> (block.size()));
    for (float v : block)
        EXPECT_LE (std::abs (v), 1e-16f);
    EXPECT_LE (std::abs (clipper.sectionB.y1), 1e-16);
}

// Sample 0 is skipped: its step runs from the reset input 0 up to x. Only once two consecutive
// inputs are equal does the output equal f(x).
TEST (DiodeClipper, ConstantInputSettlesOnTheStaticCurve)
{
    for (float x : { 0.7f, -0.7f, 1.5f, -2.0f })
    {
        auto clipper = clipperWith (1.97, 1.94);
        passSectionB (clipper);
        float block[4]{ x, x, x, x };
        clipper.process (block, 4);
        for (int i = 1; i < 4; ++i)
            EXPECT_FLOAT_EQ (block[i], static_cast<float> (clipper.transferCurve (x))) << "x = " << x;
    }
}

TEST (DiodeClipper, AntiAliasedStepIsTheMeanSlopeOfTheAntiderivative)
{
    // Between two inputs the output is the average of f over the interval,
    // so it lies between f at the two ends.
    auto clipper = clipperWith (1.97, 1.94);
    passSectionB (clipper);
    float block[2]{ 0.2f, 1.6f };
    clipper.process (block, 2);
    EXPECT_GT (block[1], clipper.transferCurve (0.2));
    EXPECT_LT (block[1], clipper.transferCurve (1.6));
}

TEST (DiodeClipper, LargeInputsSaturateSoftly)
{
    const auto clipper = clipperWith (1.97, 1.94);
    EXPECT_NEAR (clipper.transferCurve (2.0), 1.058, 1e-3);
    EXPECT_LT (clipper.transferCurve (10.0), 1.2);
    EXPECT_GT (clipper.transferCurve (-10.0), -1.2);
}

TEST (DiodeClipper, FilteredVariantWithUndesignedSectionsIsSilent)
{
    auto clipper = clipperWith (1.44, 1.34);
    std::vector<float> block{ 0.5f, -0.9f, 1.0f, 0.1f, -0.3f };
    clipper.processFiltered (block.data(), static_cast<int> (block.size()));
    for (float v : block)
        EXPECT_EQ (v, 0.0f);
}

TEST (DiodeClipper, FilteredVariantMixesDryInputBeforeSectionsBAndC)
{
    auto clipper = clipperWith (1.44, 1.34);
    // Every section a wire: the output is dry · s + f(s) on a steady input.
    for (auto* s : { &clipper.sectionA, &clipper.sectionB, &clipper.sectionC })
    {
        s->b0 = 1.0;
        s->b1 = 0.0;
        s->a = 0.0;
    }
    clipper.dryGain = 2.0;
    float block[3]{ 0.5f, 0.5f, 0.5f };
    clipper.processFiltered (block, 3);
    EXPECT_FLOAT_EQ (block[2], static_cast<float> (1.0 + clipper.transferCurve (0.5)));
}

// After processing, reset must put omega, prevInput and prevF back to their start values, derived
// from kPos. It must clear section B's x1 and y1 but keep its coefficients, so b0 stays nonzero.
TEST (DiodeClipper, ResetRestoresTheStartState)
{
    auto clipper = clipperWith (1.97, 1.94);
    clipper.sectionB.setHighPass (20.0, clipper.samplePeriod);
    float block[3]{ 0.9f, -0.4f, 0.3f };
    clipper.process (block, 3);
    clipper.reset();

    const double w = wrightOmega (clipper.kPos);
    EXPECT_EQ (clipper.omega, w);
    EXPECT_EQ (clipper.prevInput, 0.0);
    EXPECT_EQ (clipper.prevF, w * (w + 2.0) * clipper.halfSqPos);
    EXPECT_EQ (clipper.sectionB.x1, 0.0);
    EXPECT_EQ (clipper.sectionB.y1, 0.0);
    EXPECT_NE (clipper.sectionB.b0, 0.0);
}
