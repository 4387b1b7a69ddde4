/*
 * Finds colours by number, wrapping any index round a list that must not be empty, and holds the
 * table of named palettes, which is built on first use.
 */
#include "chart/panel/VornProcs.h"

namespace vorn {

TColor WrappedPaletteColor(std::span<const TColor> Colors, int Index)
{
    const int n = static_cast<int>(Colors.size());
    // The remainder takes the sign of Index, hence the correction: with 20 colours, 23 gives 3,
    // while -1 stays -1 and becomes 19.
    int i = Index % n;
    if (i < 0)
        i += n;
    return Colors[static_cast<std::size_t>(i)];
}

TColor DefaultPaletteColor(int Index)
{
    return WrappedPaletteColor(DefaultPalette, Index);
}

// Colours are written with blue in the high byte and red in the low one. The first entry copies
// DefaultPalette at the first call, so a later change to that array reaches DefaultPaletteColor
// but not this table.
const std::vector<TColorPalette>& TColorPalettes()
{
    // Number 4 is fixed (forms store it); the others are this library's own choices.
    static const std::vector<TColorPalette> palettes = {
        {"Default", TColorArray(DefaultPalette.begin(), DefaultPalette.end())},
        {"Pastel",
         {0xE6C8A0, 0xA0D2E6, 0xB4E6B4, 0xE6B4DC, 0xA0C8F0, 0xDCDCA0, 0xC8A0E6, 0xB4B4B4}},
        {"Earth", {0x1E4B8B, 0x2F6B55, 0x3C8CB4, 0x5A7D9C, 0x285078, 0x8CA0B4, 0x4B6E6E, 0x6E5A46}},
        {"Ocean", {0x8B4513, 0xB48246, 0xCD9B1E, 0xE6C878, 0x6E5A28, 0xAAAA50, 0xDCDCB4, 0x503214}},
        {"Contrast",
         {0xFF0000, 0x0000FF, 0x00FF00, 0x00CCFF, 0x404040, 0x00FFFF, 0xC000FF, 0xFFFFFF}},
        {"Grayscale",
         {0x000000, 0x404040, 0x606060, 0x808080, 0xA0A0A0, 0xC0C0C0, 0xDCDCDC, 0xF0F0F0}},
        {"Warm", {0x0000C0, 0x0060FF, 0x00A0FF, 0x00D8FF, 0x3C3CB4, 0x6478DC, 0x0080C0, 0x5050A0}},
        {"Cool", {0xC00000, 0xFF6000, 0xFFA000, 0xC0C000, 0x808000, 0xB4783C, 0xFFC878, 0x804000}},
    };
    return palettes;
}

int ColorPaletteCount()
{
    return static_cast<int>(TColorPalettes().size());
}

} // namespace vorn
