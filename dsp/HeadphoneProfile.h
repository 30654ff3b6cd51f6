#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <initializer_list>

/** One entry of the headphone-correction table: a ten-band parametric equaliser for one
    headphone model. Band 0 is a low shelf, bands 1 … 8 peaking, band 9 a high shelf. */
struct HeadphoneProfile final
{
    static constexpr int numBands = 10;

    /** One band: centre or corner frequency (Hz), Q and gain (dB). */
    struct Band
    {
        float frequency, q, gainDb;
    };

    /** brand and model as shown to the user; exactly numBands bands in band order. */
    HeadphoneProfile (juce::String brandText, juce::String modelText, std::initializer_list<Band> bandList)
        : brand (std::move (brandText)), model (std::move (modelText))
    {
        jassert (bandList.size() == (size_t) numBands);
        int b = 0;
        for (const auto& band : bandList)
        {
            if (b == numBands)
                break;
            bandFrequency[(size_t) b] = band.frequency;
            bandQ[(size_t) b] = band.q;
            bandGainDb[(size_t) b] = band.gainDb;
            ++b;
        }
    }

    juce::String brand;
    juce::String model;
    std::array<float, numBands> bandFrequency {};
    std::array<float, numBands> bandQ {};
    std::array<float, numBands> bandGainDb {};
};
