// Colour palettes: the default palette every chart falls back on and the table of palettes a
// chart can copy with its ColorPaletteIndex.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace vorn {

// Red, green, yellow, blue, white, grey, fuchsia, teal, navy, maroon, lime, olive, purple,
// silver, aqua, black, money green, sky blue, cream, medium grey.
inline std::array<TColor, 20> DefaultPalette = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF,
                                                0x808080, 0xFF00FF, 0x808000, 0x800000, 0x000080,
                                                0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00,
                                                0x000000, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};

// Entry Index mod Colors.size(), a negative Index wrapping the same way; Colors is not empty.
TColor WrappedPaletteColor(std::span<const TColor> Colors, int Index);

// Entry Index mod 20 of DefaultPalette (Index is never negative at the call sites; a
// negative one wraps the same way).
TColor DefaultPaletteColor(int Index);

using TColorArray = std::vector<TColor>;

struct TColorPalette {
    std::string Name;
    TColorArray Colors;
};

// The library's palette table; the chart's ColorPaletteIndex selects one by number.
const std::vector<TColorPalette>& TColorPalettes();
int ColorPaletteCount();

} // namespace vorn
