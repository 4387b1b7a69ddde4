// Screen geometry of the desktop platform: integer points and rectangles, Y downward.
#pragma once

#include <vector>

namespace vorn {

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Left and Top inclusive; Right and Bottom exclusive where a filled area is meant.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

using TPointArray = std::vector<TPoint>;

inline TPoint MakePoint(int X, int Y)
{
    return TPoint{X, Y};
}
inline TRect MakeRect(int Left, int Top, int Right, int Bottom)
{
    return TRect{Left, Top, Right, Bottom};
}

} // namespace vorn

namespace vorn {

// Mouse buttons and the shift state of an input event, as the desktop platform reports them.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateBit : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned; // a set of TShiftStateBit

} // namespace vorn
