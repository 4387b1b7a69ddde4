// Colour translation: the fixed system colours of the classic desktop theme, and the
// conversion of a TColor to the colour Qt draws.
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <array>

namespace vorn {

namespace {

// Indexed by system colour number; fixed so that every machine draws the same pixels.
constexpr std::array<TColor, 31> SystemColors = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 background (desktop)
    0xD1B499, // 2 active caption: RGB 153,180,209
    0xDBCDBF, // 3 inactive caption: RGB 191,205,219
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xFCF7F4, // 11 inactive border: RGB 244,247,252
    0xABABAB, // 12 application work space
    0xD77800, // 13 highlight: RGB 0,120,215
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x000000, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3D dark shadow
    0xE3E3E3, // 22 3D light
    0x000000, // 23 info text
    0xE1FFFF, // 24 info background: RGB 255,255,225
    0x000000, // 25 unused
    0xCC6600, // 26 hot light: RGB 0,102,204
    0xEAD1B9, // 27 gradient active caption: RGB 185,209,234
    0xF2E4D7, // 28 gradient inactive caption: RGB 215,228,242
    0xFF9933, // 29 menu highlight: RGB 51,153,255
    0xF0F0F0, // 30 menu bar
};

} // namespace

TColor ColorToRGB(TColor Color)
{
    if ((Color & 0xFF000000u) != clSystemColor)
        return Color;
    const TColor Index = Color & 0xFFu;
    // An unknown system colour number draws black, as the platform answers for it.
    return Index < SystemColors.size() ? SystemColors[Index] : clBlack;
}

QColor ToQColor(TColor Color, int Alpha)
{
    const TColor C = ColorToRGB(Color) & 0xFFFFFFu;
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C), std::clamp(Alpha, 0, 255));
}

TColor FromQColor(const QColor& Color)
{
    return RGB(Color.red(), Color.green(), Color.blue());
}

} // namespace vorn
