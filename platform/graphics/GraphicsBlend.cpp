// Constant-alpha blending of a captured image back over a drawing.
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

namespace {

// Formats whose pixels are whole bytes, one per channel; the blend works byte by byte on them.
bool ByteChannels(QImage::Format F)
{
    switch (F) {
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}

void BlendBytes(QImage& Dest, int X, int Y, const QImage& Captured, int A)
{
    // The overlap of Captured placed at (X, Y) with Dest, in 64 bits so far offsets cannot wrap.
    const std::int64_t L = std::max<std::int64_t>(X, 0);
    const std::int64_t T = std::max<std::int64_t>(Y, 0);
    const std::int64_t R = std::min<std::int64_t>(std::int64_t(X) + Captured.width(), Dest.width());
    const std::int64_t B =
        std::min<std::int64_t>(std::int64_t(Y) + Captured.height(), Dest.height());
    if (L >= R || T >= B)
        return;
    const int Bytes = Dest.depth() / 8;
    const int RowBytes = static_cast<int>(R - L) * Bytes;
    const int SX = static_cast<int>(L - X);
    const unsigned Kept = static_cast<unsigned>(A);
    const unsigned Drawn = 255u - Kept;
    for (std::int64_t Row = T; Row < B; ++Row) {
        std::uint8_t* D = Dest.scanLine(static_cast<int>(Row)) + L * Bytes;
        const std::uint8_t* C = Captured.constScanLine(static_cast<int>(Row - Y)) + SX * Bytes;
        for (int I = 0; I < RowBytes; ++I)
            D[I] = static_cast<std::uint8_t>((C[I] * Kept + D[I] * Drawn) / 255u);
    }
}

} // namespace

void BlendConstantAlpha(QImage& Dest, int X, int Y, const QImage& Captured, int A)
{
    if (Dest.isNull() || Captured.isNull())
        return;
    A = std::clamp(A, 0, 255);
    if (!ByteChannels(Dest.format())) {
        QImage Work = Dest.convertToFormat(QImage::Format_RGB888);
        BlendConstantAlpha(Work, X, Y, Captured, A);
        Dest = Work.convertToFormat(Dest.format());
        return;
    }
    if (Captured.format() != Dest.format()) {
        BlendBytes(Dest, X, Y, Captured.convertToFormat(Dest.format()), A);
        return;
    }
    BlendBytes(Dest, X, Y, Captured, A);
}

} // namespace vorn
