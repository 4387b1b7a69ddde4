// Many points on a chart: pointers that would change no pixel or lie off the image are not
// drawn, yet the picture is the one drawing each point gives; dense clouds get smaller
// pointers without outline; hulls of many points are found from each column's extremes.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/series/VornPointer.h"
#include "chart/series/VornSeries.h"
#include "series/SeriesTestSupport.h"

namespace vorn {
namespace {

using test::PixelAt;

// A canvas that counts the shapes it is asked for.
template <class Base> class TCountingCanvas : public Base {
public:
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
    void Polygon(const TPoint* Points, int Count) override
    {
        ++Shapes;
        Base::Polygon(Points, Count);
    }
    int Shapes = 0;
};

// Count points piled on few places in three colours, some of them beyond the axes' range
// (so off the image), drawn with Style.
struct TPile {
    TPile(int Count, TSeriesPointerStyle Style, bool Outline, bool Smooth)
    {
        chart.SetView3D(false);
        chart.Legend().SetVisible(false);
        if (Smooth) {
            auto c = std::make_unique<TCountingCanvas<TGDIPlusCanvas>>();
            counter = &c->Shapes;
            chart.SetCanvas(std::move(c));
        } else {
            auto c = std::make_unique<TCountingCanvas<TVornCanvas3D>>();
            counter = &c->Shapes;
            chart.SetCanvas(std::move(c));
        }
        s.SetParentChart(&chart);
        s.Pointer().SetStyle(Style);
        s.Pointer().Pen().SetVisible(Outline);
        s.XValues().SetOrder(loNone);
        std::mt19937 gen(5);
        const TColor colours[3] = {clRed, clBlue, clGreen};
        s.BeginBatch();
        for (int i = 0; i < Count; ++i) {
            const int spot = static_cast<int>(gen() % 40);
            s.AddPoint(spot % 8 + (gen() % 3) * 0.01, spot / 8 - 1.0 + (gen() % 3) * 0.01, "",
                       colours[(spot + gen() % 4 / 3) % 3]);
        }
        s.EndBatch();
        chart.BottomAxis().SetMinMax(0.5, 6.5);
        chart.LeftAxis().SetMinMax(0, 3);
    }
    QImage Paint(bool OneByOne)
    {
        chart.Canvas().SetMetafiling(OneByOne); // a recording canvas draws every shape
        *counter = 0;
        QImage image = chart.Render(320, 240);
        chart.Canvas().SetMetafiling(false);
        return image;
    }
    TChart chart{nullptr};
    TPointSeries s{nullptr};
    int* counter = nullptr;
};

TEST(DensePointers, SkippedPointersLeaveThePictureEveryPointDrawnGives)
{
    const TSeriesPointerStyle styles[] = {psRectangle, psCircle,   psTriangle, psCross,
                                          psDiamond,   psSmallDot, psHexagon};
    for (const bool smooth : {false, true})
        for (const bool outline : {false, true})
            for (const TSeriesPointerStyle style : styles) {
                SCOPED_TRACE(testing::Message() << "style " << style << " outline " << outline
                                                << " smooth " << smooth);
                TPile pile(1000, style, outline, smooth);
                const QImage everyOne = pile.Paint(true);
                const int all = *pile.counter;
                const QImage skipping = pile.Paint(false);
                EXPECT_EQ(skipping, everyOne);
                if (style != psCross && style != psSmallDot) {
                    EXPECT_LT(*pile.counter, all); // off the image at least
                }
            }
}

TEST(DensePointers, ADenseCloudDrawsEachPixelsLastPointOnly)
{
    TPile pile(20000, psRectangle, true, false);
    const QImage everyOne = pile.Paint(true);
    const int all = *pile.counter;
    const QImage skipping = pile.Paint(false);
    EXPECT_EQ(skipping, everyOne);
    EXPECT_LT(*pile.counter * 10, all);
}

TEST(DensePointers, ManyPointsGetSmallerPointersWithoutOutline)
{
    struct Case {
        int Count, Width, Height, Expected;
    };
    const Case cases[] = {
        {1000, 800, 600, 4},   {1001, 800, 600, 4},     {10000, 800, 600, 2},
        {100000, 800, 600, 1}, {17000000, 800, 600, 1}, {10000, 4000, 3000, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointerSizeFor(c.Count, c.Width, c.Height, 4), c.Expected) << c.Count;

    // 20,000 points in a grid, one colour, with the default black outline: each is drawn as
    // a small red square of half size 1, with no black around it.
    TChart chart(nullptr);
    chart.SetView3D(false);
    chart.Legend().SetVisible(false);
    TPointSeries s(nullptr);
    s.SetParentChart(&chart);
    s.BeginBatch();
    for (int i = 0; i < 20000; ++i)
        s.AddPoint(i / 200, (i % 200) * 0.0001 + (i % 2) * 100, "", clRed);
    s.EndBatch();
    ASSERT_EQ(PointerSizeFor(20000, 640, 480, s.Pointer().HorizSize()), 1);
    const QImage image = chart.Render(640, 480);
    const int x = s.XScreenPos(2 * 200 + 1), y = s.YScreenPos(2 * 200 + 1);
    EXPECT_EQ(PixelAt(image, x, y), clRed);
    EXPECT_EQ(PixelAt(image, x + 1, y), clRed);
    for (const int dx : {2, 3, 4, 5})
        EXPECT_NE(PixelAt(image, x + dx, y), clBlack) << dx;
    EXPECT_NE(PixelAt(image, x + 3, y), clRed);
}

TEST(DensePointers, ColumnExtremesKeepTheConvexHull)
{
    std::mt19937 gen(11);
    for (const int spread : {300, 1 << 26}) { // a column array, and far columns sorted
        TPointArray all;
        for (int i = 0; i < 5000; ++i) {
            std::normal_distribution<double> d(0, spread / 6.0);
            all.push_back(TPoint{static_cast<int>(d(gen)), static_cast<int>(d(gen) / 2)});
        }
        TPointArray kept = all;
        TVornCanvas::KeepColumnExtremes(kept);
        if (spread < 1000) {
            EXPECT_LT(kept.size(), all.size() / 4);
        }
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                                   [](const TPoint& A, const TPoint& B) { return A.X < B.X; }));
        TVornCanvas::ConvexHull(all);
        TVornCanvas::ConvexHull(kept);
        auto corners = [](const TPointArray& P) {
            std::set<std::pair<int, int>> s;
            for (const TPoint& p : P)
                s.insert({p.X, p.Y});
            return s;
        };
        EXPECT_EQ(corners(kept), corners(all)) << spread;
    }
}

} // namespace
} // namespace vorn
