// A panel whose drawing is a test's lambda, to drive the canvas without a chart.
#pragma once

#include <QImage>

#include <functional>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornPanel.h"
#include "chart/panel/VornView3D.h"
#include "platform/graphics/Graphics.h"

namespace vorn::test {

class TTestPanel : public TCustomVornPanel {
public:
    explicit TTestPanel(TComponent* AOwner = nullptr) : TCustomVornPanel(AOwner)
    {
        OnInvalidate = [this] { ++Invalidations; };
    }
    ~TTestPanel() override { BeginDestroy(); }

    // Called with the canvas after the projection is set up for Rect with depth Width3D.
    std::function<void(TCanvas3D&, const TRect&)> OnDraw;
    int Width3DForDraw = 0;
    int Invalidations = 0;
    int Draws = 0;
    TRect LastDrawRect;

protected:
    void Draw(const TRect& Rect) override
    {
        ++Draws;
        LastDrawRect = Rect;
        ProjectOnto(Canvas(), Rect, Width3DForDraw);
        if (OnDraw)
            OnDraw(Canvas(), Rect);
    }
};

// The colour of a pixel as a TColor.
inline TColor PixelAt(const QImage& Image, int X, int Y)
{
    const QRgb C = Image.pixel(X, Y);
    return RGB(qRed(C), qGreen(C), qBlue(C));
}

// An image filled with one colour.
inline QImage FilledImage(int Width, int Height, TColor Color)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(ToQColor(Color));
    return Image;
}

} // namespace vorn::test
