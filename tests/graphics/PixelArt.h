// Test helper: an image as rows of characters, one per pixel, so expected coverage reads as
// a picture. '.' white, '#' black, 'r' red, 'g' green (0,255,0), 'b' blue, '?' anything else.
#pragma once

#include <QImage>

#include <string>

#include "platform/graphics/Graphics.h"

namespace vorn::test {

inline char PixelChar(QRgb C)
{
    switch (C & 0xFFFFFFu) {
    case 0xFFFFFF:
        return '.';
    case 0x000000:
        return '#';
    case 0xFF0000:
        return 'r';
    case 0x00FF00:
        return 'g';
    case 0x0000FF:
        return 'b';
    default:
        return '?';
    }
}

inline std::string Art(const QImage& Image)
{
    std::string S;
    for (int Y = 0; Y < Image.height(); ++Y) {
        for (int X = 0; X < Image.width(); ++X)
            S += PixelChar(Image.pixel(X, Y));
        S += '\n';
    }
    return S;
}

// Joins picture rows given one per argument.
template <class... Rows> std::string Picture(const Rows&... R)
{
    return ((std::string(R) + '\n') + ...);
}

} // namespace vorn::test
