// The 24-bit bitmap: a QImage in RGB888 with its own canvas.
#include "platform/graphics/Graphics.h"

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// A white image of the size, or an ERangeError that leaves the caller's pixels alone.
QImage NewImage(int Width, int Height)
{
    if (Width < 0 || Height < 0)
        throw ERangeError("Bitmap size " + IntToStr(Width) + " x " + IntToStr(Height) +
                          " is out of range");
    if (Width == 0 || Height == 0)
        return QImage();
    QImage Image(Width, Height, QImage::Format_RGB888);
    if (Image.isNull())
        throw ERangeError("Not enough memory for a bitmap of " + IntToStr(Width) + " x " +
                          IntToStr(Height) + " pixels");
    Image.fill(Qt::white);
    return Image;
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int Width, int Height) : FImage(NewImage(Width, Height)) {}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int Width, int Height)
{
    QImage Image = NewImage(Width, Height);
    // The canvas may hold a painter open on the old pixels: let go of it first.
    if (FCanvas)
        FCanvas->SetTarget(nullptr);
    FImage = std::move(Image);
    if (FCanvas)
        FCanvas->SetTarget(&FImage);
}

TCanvas& TBitmap::Canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(&FImage);
    return *FCanvas;
}

} // namespace vorn
