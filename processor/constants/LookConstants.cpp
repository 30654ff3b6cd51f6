#include "LookConstants.h"

#include "BinaryData.h"

namespace
{
/** The three typefaces, made together on first use. Deleted when the framework shuts
    down (before static destruction), so no typeface or glyph outlives the framework's
    bookkeeping; a later use after a restart makes them again. */
class EmbeddedTypefaces final : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces()
        : display (make (BinaryData::Riviera_otf, BinaryData::Riviera_otfSize)),
          icon (make (BinaryData::fontaudio_ttf, BinaryData::fontaudio_ttfSize)),
          text (make (BinaryData::VDS_ttf, BinaryData::VDS_ttfSize))
    {
    }

    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr display, icon, text;

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)

private:
    static juce::Typeface::Ptr make (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
} // namespace

juce::Typeface::Ptr EmbeddedTypeface::get() const
{
    auto* typefaces = EmbeddedTypefaces::getInstance();

    switch (font)
    {
        case Font::display: return typefaces->display;
        case Font::icon:    return typefaces->icon;
        case Font::text:    break;
    }

    return typefaces->text;
}
