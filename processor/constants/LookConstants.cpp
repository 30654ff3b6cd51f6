#include "LookConstants.h"

#include "BinaryData.h"

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

juce::Typeface::Ptr EmbeddedTypeface::get() const
{
    // Function-local statics: made on first use, thread-safe, and released after the
    // framework's own bookkeeping of typefaces that they depend on.
    switch (font)
    {
        case Font::display:
        {
            static const auto typeface = makeTypeface (BinaryData::Riviera_otf, BinaryData::Riviera_otfSize);
            return typeface;
        }
        case Font::icon:
        {
            static const auto typeface = makeTypeface (BinaryData::fontaudio_ttf, BinaryData::fontaudio_ttfSize);
            return typeface;
        }
        case Font::text:
        default:
        {
            static const auto typeface = makeTypeface (BinaryData::VDS_ttf, BinaryData::VDS_ttfSize);
            return typeface;
        }
    }
}
