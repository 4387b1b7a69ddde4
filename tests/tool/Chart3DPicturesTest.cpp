// The window's 3D chart painted with its pointers skipped where they would change nothing
// (off the image, or over pixels of their own colour) is the picture drawing every pointer
// gives: the flowers and random clouds, fitted, rotated and zoomed, with and without clusters.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "tool/Chart3DFixture.h"

namespace vorn {
namespace {

using test::TChart3DPicture;
using test::TView3D;

// A canvas that counts the shapes it is asked for and, with DrawEvery, shows no painted
// pixels, so the series draws every pointer as it did before it skipped any.
template <class Base> class TEveryShapeCanvas : public Base {
public:
    const QImage* PaintedPixels() const override
    {
        return DrawEvery ? nullptr : Base::PaintedPixels();
    }
    void Polygon(const TPoint* Points, int Count) override
    {
        ++Shapes;
        Base::Polygon(Points, Count);
    }
    void Rectangle(int Left, int Top, int Right, int Bottom) override
    {
        ++Shapes;
        Base::Rectangle(Left, Top, Right, Bottom);
    }
    void Ellipse(int Left, int Top, int Right, int Bottom) override
    {
        ++Shapes;
        Base::Ellipse(Left, Top, Right, Bottom);
    }
    bool DrawEvery = false;
    int Shapes = 0;
};

template <class Base> struct TComparedPicture {
    explicit TComparedPicture() : Picture(MakeCanvas()) {}
    std::unique_ptr<TCanvas3D> MakeCanvas()
    {
        auto c = std::make_unique<TEveryShapeCanvas<Base>>();
        Canvas = c.get();
        return c;
    }
    // Paints every pointer, then with the skipping; Shapes is what each painting drew.
    void Paint(QImage& Every, int& EveryShapes, QImage& Skipping, int& SkippingShapes)
    {
        Canvas->DrawEvery = true;
        Canvas->Shapes = 0;
        Every = Picture.Render(Width, Height);
        EveryShapes = Canvas->Shapes;
        Canvas->DrawEvery = false;
        Canvas->Shapes = 0;
        Skipping = Picture.Render(Width, Height);
        SkippingShapes = Canvas->Shapes;
    }
    static constexpr int Width = 560, Height = 420;
    TEveryShapeCanvas<Base>* Canvas = nullptr;
    TChart3DPicture Picture;
};

template <class Base> void CheckThePictures(const char* CanvasName, bool AlsoUnclustered)
{
    // 0 is the flowers; 20,000 points draw the smallest pointers.
    for (const int count : {0, 300, 3000, 20000})
        for (const bool clustered : {false, true})
            for (const TView3D view : {TView3D::Fitted, TView3D::Rotated, TView3D::Zoomed}) {
                if (!clustered && !AlsoUnclustered)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << CanvasName << ", " << count << " points, clustered " << clustered
                             << ", view " << static_cast<int>(view));
                TComparedPicture<Base> p;
                if (count == 0)
                    p.Picture.Iris();
                else
                    p.Picture.Random(count);
                if (clustered)
                    p.Picture.Cluster();
                p.Picture.View(view, p.Width, p.Height);
                QImage every, skipping;
                int everyShapes = 0, skippingShapes = 0;
                p.Paint(every, everyShapes, skipping, skippingShapes);
                EXPECT_EQ(skipping, every);
                if (view == TView3D::Zoomed || count == 20000) {
                    EXPECT_LT(skippingShapes, everyShapes);
                }
            }
}

TEST(Chart3DPictures, SkippedPointersLeaveThePictureEveryPointerGives)
{
    CheckThePictures<TGDIPlusCanvas>("smooth", true); // the window's
    CheckThePictures<TVornCanvas3D>("plain", false);
}

TEST(Chart3DPictures, PointersOfOneColourOverTheirOwnColourAreSkipped)
{
    // Three dense blobs of points, one colour each: a pointer drawn in one colour (a flat
    // shape, or a box or pyramid without dark sides) inside its blob is skipped.
    struct Case {
        TSeriesPointerStyle Style;
        bool Draw3D, Dark3D, Skips;
    };
    const Case cases[] = {
        {psRectangle, true, false, true}, {psRectangle, false, true, true},
        {psCircle, true, true, true},     {psTriangle, true, false, true},
        {psRectangle, true, true, false}, {psTriangle, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.Style << " 3D " << c.Draw3D << " dark " << c.Dark3D);
        TComparedPicture<TVornCanvas3D> p;
        TPoint3DSeries& s = p.Picture.Series;
        s.Pointer().SetStyle(c.Style);
        s.Pointer().SetDraw3D(c.Draw3D);
        s.Pointer().SetDark3D(c.Dark3D);
        std::mt19937 gen(5);
        std::uniform_real_distribution<double> u(0, 0.6);
        const TColor colours[3] = {clRed, clBlue, clGreen};
        s.BeginBatch();
        for (int i = 0; i < 3000; ++i)
            s.AddPoint3D(2 * (i % 3) + u(gen), u(gen), u(gen), "", colours[i % 3]);
        s.AddPoint3D(5, 6, 6, "", clBlack); // the axes' far ends, so the blobs are small
        s.EndBatch();
        p.Picture.View(TView3D::Rotated, p.Width, p.Height);
        QImage every, skipping;
        int everyShapes = 0, skippingShapes = 0;
        p.Paint(every, everyShapes, skipping, skippingShapes);
        EXPECT_EQ(skipping, every);
        if (c.Skips) {
            EXPECT_LT(skippingShapes, everyShapes);
        } else {
            EXPECT_EQ(skippingShapes, everyShapes);
        }
    }
}

TEST(Chart3DPictures, APointMovedInDepthIsPaintedInItsNewPlace)
{
    // The painting order is kept between paintings: a changed depth, or the depth axis turned
    // round, must order the points again. The red and the blue point share a place, so the
    // one painted last shows.
    auto chart = [](TChart3DPicture& P, double RedZ, bool Inverted) {
        P.Series.AddPoint3D(1, 1, RedZ, "", clRed);
        P.Series.AddPoint3D(1, 1, 1.001, "", clBlue);
        P.Series.AddPoint3D(2, 2, 3, "", clGreen);
        P.Chart.DepthAxis().SetInverted(Inverted);
        P.View(TView3D::Fitted, 300, 240);
    };
    for (const bool inverted : {false, true}) {
        TChart3DPicture moved;
        chart(moved, 1, inverted);
        const QImage before = moved.Render(300, 240);
        moved.Series.ZValues().SetValue(0, 1.002);
        const QImage after = moved.Render(300, 240);
        TChart3DPicture fresh;
        chart(fresh, 1.002, inverted);
        EXPECT_EQ(after, fresh.Render(300, 240)) << inverted;
        EXPECT_NE(after, before) << inverted;
    }
}

TEST(Chart3DPictures, PointsArePaintedFarFirstTiesInTheirOrder)
{
    // Dots at one place, each in a colour of its own (its number): the canvas sees them in
    // the painting order. Equal depths (0 and −0 too) keep the series' order, points without
    // a depth come last.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> zs = {2,   -1,  0.5, 2,  -0.0, nan, 0.0, 1e300,  -inf, 7.25,
                                    0.5, nan, inf, -1, 3,    2,   -2,  1e-300, 0,    -1e300};
    struct TDots : TVornCanvas3D {
        void SetPixel(int X, int Y, TColor Color) override
        {
            Colors.push_back(static_cast<int>(Color));
            TVornCanvas3D::SetPixel(X, Y, Color);
        }
        std::vector<int> Colors;
    };
    for (const bool inverted : {false, true}) {
        auto dots = std::make_unique<TDots>();
        TDots* canvas = dots.get();
        TChart3DPicture p(std::move(dots));
        p.Series.Pointer().SetStyle(psSmallDot);
        for (std::size_t i = 0; i < zs.size(); ++i)
            p.Series.AddPoint3D(1, 1, zs[i], "", static_cast<TColor>(i + 1));
        p.Chart.DepthAxis().SetInverted(inverted);
        p.Chart.DepthAxis().SetMinMax(-3, 8);
        p.View(TView3D::Fitted, 300, 240);
        canvas->Colors.clear(); // fitting the view painted once
        p.Render(300, 240);
        std::vector<int> expected(zs.size());
        std::iota(expected.begin(), expected.end(), 1);
        auto key = [&](int c) { return zs[c - 1] == zs[c - 1] ? zs[c - 1] : -inf; };
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return key(a) > key(b); });
        if (inverted)
            std::reverse(expected.begin(), expected.end());
        std::vector<int> painted;
        for (const int c : canvas->Colors)
            if (c >= 1 && c <= static_cast<int>(zs.size()))
                painted.push_back(c);
        EXPECT_EQ(painted, expected) << inverted;
    }
}

TEST(Chart3DPictures, TheSmallestPointersShowTheirColourWithoutDarkSides)
{
    TChart3DPicture p;
    p.Random(20000);
    for (int i = 0; i < 20000; ++i)
        p.Series.SetPointColor(i, clRed);
    p.View(TView3D::Fitted, 560, 420);
    const QImage image = p.Render(560, 420).convertToFormat(QImage::Format_RGB32);
    int reds = 0, darkened = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            reds += c == qRgb(255, 0, 0);
            darkened += c == qRgb(127, 0, 0) || c == qRgb(191, 0, 0);
        }
    EXPECT_GT(reds, 20000);
    EXPECT_EQ(darkened, 0);
}

} // namespace
} // namespace vorn
