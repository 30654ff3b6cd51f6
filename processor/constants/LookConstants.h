#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The shared look of the editor and the standalone panels: typefaces made from the
    embedded fonts, the icon glyphs, the colour palette and the dynamic-control
    targets. Everything here is read-only once made. */

//==============================================================================
/** A typeface made from one of the embedded fonts the first time it is asked for
    (not during static initialisation, before the framework is up), then shared
    until the framework shuts down. */
class EmbeddedTypeface final
{
public:
    enum class Font
    {
        display, ///< "Riviera.otf", family "Riviera"
        icon,    ///< "fontaudio.ttf", the icon font
        text     ///< "VDS.ttf", family "VDS"
    };

    explicit constexpr EmbeddedTypeface (Font fontToUse) noexcept : font (fontToUse) {}

    /** The typeface; made on the first call (any thread), the same object afterwards until
        the framework shuts down. */
    juce::Typeface::Ptr get() const;

    operator juce::Typeface::Ptr() const { return get(); }
    juce::Typeface* operator->() const { return get().get(); }

private:
    Font font;
};

/** Display typeface of the amplifier panel, the top bar and the bottom bar. */
inline constexpr EmbeddedTypeface DisplayTypeface { EmbeddedTypeface::Font::display };
/** Icon typeface: draws the glyph strings of IconGlyphs. */
inline constexpr EmbeddedTypeface IconTypeface { EmbeddedTypeface::Font::icon };
/** Default sans-serif typeface of the editor. */
inline constexpr EmbeddedTypeface TextTypeface { EmbeddedTypeface::Font::text };

//==============================================================================
/** The icon font's glyphs as one-character strings, drawn with IconTypeface. */
namespace IconGlyphs
{
/** The icon font covers count code points from firstCodePoint on (U+F101 … U+F131). */
inline constexpr juce::juce_wchar firstCodePoint = 0xF101;
inline constexpr int count = 49;

/** Every glyph string in code-point order, U+F101 first. */
inline const std::array<juce::String, count> all = []
{
    std::array<juce::String, count> glyphs;

    for (int i = 0; i < count; ++i)
        glyphs[(size_t) i] = juce::String::charToString (firstCodePoint + (juce::juce_wchar) i);

    return glyphs;
}();

inline const juce::String comp = all[0x00];           ///< U+F101 compression knob
inline const juce::String sync = all[0x01];           ///< U+F102 delay tempo sync
inline const juce::String power = all[0x02];          ///< U+F103 power switches
inline const juce::String delayStereo = all[0x03];    ///< U+F104 stereo delay; "Stereo-Post" modulation
inline const juce::String rate = all[0x04];           ///< U+F105 modulation rate
inline const juce::String digitalDelay = all[0x05];   ///< U+F106 digital delay
inline const juce::String previous = all[0x06];       ///< U+F107 previous buttons
inline const juce::String save = all[0x07];           ///< U+F108 save preset
inline const juce::String close = all[0x08];          ///< U+F109 delete preset; close buttons
inline const juce::String lowPass = all[0x0B];        ///< U+F10C high cut
inline const juce::String delayMono = all[0x0D];      ///< U+F10E mono delay
inline const juce::String timeEffects = all[0x0E];    ///< U+F10F echo page
inline const juce::String mute = all[0x0F];           ///< U+F110 tuner mute
inline const juce::String feedback = all[0x10];       ///< U+F111 delay feedback
inline const juce::String dynamicControl = all[0x11]; ///< U+F112 dynamic control
inline const juce::String irMenu = all[0x12];         ///< U+F113 impulse-response manager
inline const juce::String treble = all[0x13];         ///< U+F114 overdrive tone
inline const juce::String modulationPre = all[0x14];  ///< U+F115 "Mono-Pre" modulation
inline const juce::String next = all[0x15];           ///< U+F116 next buttons
inline const juce::String modulationPost = all[0x16]; ///< U+F117 "Mono-Post" modulation
inline const juce::String depth = all[0x17];          ///< U+F118 modulation depth
inline const juce::String audioSettings = all[0x18];  ///< U+F119 audio settings
inline const juce::String levelAlt = all[0x19];       ///< U+F11A effect level knobs
inline const juce::String search = all[0x1A];         ///< U+F11B preset search
inline const juce::String timeDivision = all[0x1B];   ///< U+F11C delay time division
inline const juce::String bpm = all[0x1D];            ///< U+F11E delay tempo
inline const juce::String saveAs = all[0x1E];         ///< U+F11F save preset as
inline const juce::String exportPreset = all[0x1F];   ///< U+F120 export preset
inline const juce::String cabinet = all[0x20];        ///< U+F121 cabinet card
inline const juce::String highPass = all[0x22];       ///< U+F123 low cut
inline const juce::String modulations = all[0x23];    ///< U+F124 modulation page
inline const juce::String volume = all[0x24];         ///< U+F125 amplifier volume; overdrive level
inline const juce::String gain = all[0x25];           ///< U+F126 amplifier gain; overdrive drive
inline const juce::String threshold = all[0x26];      ///< U+F127 gate threshold
inline const juce::String analogDelay = all[0x27];    ///< U+F128 analog delay
inline const juce::String home = all[0x28];           ///< U+F129 home page
inline const juce::String tuner = all[0x29];          ///< U+F12A tuner page
inline const juce::String channel2 = all[0x2B];       ///< U+F12C amplifier channel 2
inline const juce::String channel1 = all[0x2D];       ///< U+F12E amplifier channel 1
inline const juce::String spillOver = all[0x2F];      ///< U+F130 spill-over switches
inline const juce::String questionMark = all[0x30];   ///< U+F131 user manual
} // namespace IconGlyphs

//==============================================================================
inline const juce::Colour TextColour { 0xFFEBEBEB };       ///< texts; controls of a section that is on
inline const juce::Colour BackgroundColour { 0xFF171717 }; ///< knob rings, tracks, meters, menus, tooltips
inline const juce::Colour PanelColour { 0xFF313132 };      ///< panels and window background
inline const juce::Colour PanelShadeColour = PanelColour.darker (0.3f); ///< dark end of the knob gradient
inline const juce::Colour ShadowColour { 0x800F0F0F };     ///< drop shadows
inline const juce::Colour DialogColour { 0xFF0F0F0F };     ///< the save-as dialog box
inline const juce::Colour InactiveColour { 0xFF888888 };   ///< controls and texts of a section that is off
inline const juce::Colour AccentGreen { 0xFF72A276 };      ///< channel 1, meters, tuner, cabinet, top bar
inline const juce::Colour AccentOrange { 0xFFE07A5F };     ///< channel 2, clip mark, tuner
inline const juce::Colour CompCardColour { 0xFF228CDB };
inline const juce::Colour OverdriveCardColour { 0xFFFA9500 };
inline const juce::Colour ChorusCardColour { 0xFF78B4CE };
inline const juce::Colour PhaserCardColour { 0xFFE17414 };
inline const juce::Colour DelayCardColour { 0xFFC287E8 };
inline const juce::Colour ReverbCardColour { 0xFF77ACA2 };

//==============================================================================
/** Row labels of the dynamic-control panel, by target index. */
inline constexpr std::array<const char*, 10> DynamicTargetNames {
    "CH1 GAIN", "CH1 VOLUME", "CH2 GAIN", "CH2 VOLUME", "OD DRIVE",
    "OD LEVEL", "CHR LEVEL", "PHR LEVEL", "DLY LEVEL", "REV LEVEL"
};

/** Row colours of the dynamic-control panel, by target index. */
inline const std::array<juce::Colour, 10> DynamicTargetColours {
    AccentGreen, AccentGreen, AccentOrange, AccentOrange, OverdriveCardColour,
    OverdriveCardColour, ChorusCardColour, PhaserCardColour, DelayCardColour, ReverbCardColour
};
