// Polygon helpers on screen points and the convex hull of the chart canvas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "chart/canvas/VornCanvas.h"

namespace vorn {

TRect PointsExtent(const TPoint* Points, int High)
{
    if (High < 0)
        return TRect{};
    TRect R{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
    for (int t = 1; t <= High; ++t) {
        const TPoint& P = Points[t];
        if (P.X < R.Left)
            R.Left = P.X;
        else if (P.X > R.Right)
            R.Right = P.X;
        if (P.Y < R.Top)
            R.Top = P.Y;
        else if (P.Y > R.Bottom)
            R.Bottom = P.Y;
    }
    return R;
}

TRect PolygonRect(const TPoint* Points, int Count)
{
    // Point 0 is always read: callers pass at least one point.
    TRect R = PointsExtent(Points, Count < 1 ? 0 : Count - 1);
    ++R.Right;
    ++R.Bottom;
    return R;
}

TRect PolygonRect(const TPointArray& Points, int Count)
{
    if (Points.empty())
        return TRect{};
    return PolygonRect(Points.data(), std::min(Count, static_cast<int>(Points.size())));
}

double PolygonArea(const TPointArray& Points)
{
    const std::size_t n = Points.size();
    double Sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint& A = Points[i];
        const TPoint& B = Points[(i + 1) % n];
        // 64-bit products: the same values as Integer ones on any screen, no overflow beyond.
        Sum += static_cast<double>(std::int64_t(B.Y) * A.X - std::int64_t(B.X) * A.Y);
    }
    return std::fabs(Sum * 0.5);
}

void PolygonCentroid(const TPointArray& Points, TSinglePoint& Result)
{
    const std::size_t n = Points.size();
    if (n == 0)
        return;
    if (n == 1) {
        Result = TSinglePoint{static_cast<float>(Points[0].X), static_cast<float>(Points[0].Y)};
        return;
    }
    if (n == 2) {
        Result.X = static_cast<float>((Points[0].X + double(Points[1].X)) * 0.5);
        Result.Y = static_cast<float>((Points[0].Y + double(Points[1].Y)) * 0.5);
        return;
    }
    float Cx = 0;
    float Cy = 0;
    double Area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint& A = Points[i];
        const TPoint& B = Points[(i + 1) % n];
        const double c = static_cast<double>(std::int64_t(B.Y) * A.X - std::int64_t(B.X) * A.Y);
        Cx = static_cast<float>(Cx + (double(B.X) + A.X) * c);
        Cy = static_cast<float>(Cy + (double(B.Y) + A.Y) * c);
        Area += c;
    }
    // The signed area places the centroid right in either turning direction.
    double S = Area * 0.5 * 6;
    if (S == 0)
        S = 6;
    const double Factor = 1 / S;
    Result.X = static_cast<float>(Cx * Factor);
    Result.Y = static_cast<float>(Cy * Factor);
}

namespace {

// Hoare-style quicksort on the hull keys, the points moving with them. The smaller side is
// sorted by recursion and the larger by the loop (same order, bounded stack).
void SortByKey(TPointArray& P, std::vector<float>& Key, int L, int R)
{
    while (L < R) {
        int i = L;
        int j = R;
        const float Pivot = Key[static_cast<std::size_t>((L + R) / 2)];
        do {
            while (Key[static_cast<std::size_t>(i)] < Pivot)
                ++i;
            while (Key[static_cast<std::size_t>(j)] > Pivot)
                --j;
            if (i <= j) {
                std::swap(P[static_cast<std::size_t>(i)], P[static_cast<std::size_t>(j)]);
                std::swap(Key[static_cast<std::size_t>(i)], Key[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - L < R - i) {
            if (L < j)
                SortByKey(P, Key, L, j);
            L = i;
        } else {
            if (i < R)
                SortByKey(P, Key, i, R);
            R = j;
        }
    }
}

} // namespace

// Graham scan around the lowest point (largest X among the lowest), in place. Keys are the
// negated cosines of the angles seen from the pivot, in single precision; the first and the
// last point of the sorted order are never tested, and the pivot ends the list.
bool TVornCanvas::ConvexHull(TPointArray& Points)
{
    const std::size_t Count = Points.size();
    if (Count == 3)
        return true;
    if (Count < 3)
        return false;

    std::size_t Min = 0;
    int MinY = 10000000;
    int MaxX = 10000000;
    for (std::size_t t = 0; t < Count; ++t) {
        const TPoint& P = Points[t];
        if (P.Y < MinY || (P.Y == MinY && P.X > MaxX)) {
            Min = t;
            MinY = P.Y;
            MaxX = P.X;
        }
    }
    const TPoint Pivot = Points[Min];
    Points[Min] = Points[Count - 1];
    Points.pop_back();

    std::vector<float> Key(Points.size());
    for (std::size_t t = 0; t < Points.size(); ++t) {
        // The differences are exact in double, then rounded to Single.
        const float dx = static_cast<float>(double(Pivot.X) - Points[t].X);
        const float dy = static_cast<float>(double(Pivot.Y) - Points[t].Y);
        const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
        Key[t] = d == 0 ? 0.0f : static_cast<float>(dx / d);
    }
    SortByKey(Points, Key, 0, static_cast<int>(Points.size()) - 1);

    int i = 1;
    do {
        if (i == 0) {
            i = 1;
        } else {
            const int Last = static_cast<int>(Points.size()) - 1;
            const TPoint& A = Points[static_cast<std::size_t>(i - 1)];
            const TPoint& C = Points[static_cast<std::size_t>(i)];
            const TPoint& B = i == Last ? Pivot : Points[static_cast<std::size_t>(i + 1)];
            const std::int64_t Cross = (std::int64_t(A.X) - C.X) * (std::int64_t(B.Y) - C.Y) -
                                       (std::int64_t(B.X) - C.X) * (std::int64_t(A.Y) - C.Y);
            if (Cross < 0) {
                ++i;
            } else {
                // Collinear or reflex: drop it and look again from the previous corner.
                Points.erase(Points.begin() + i);
                --i;
            }
        }
    } while (i != static_cast<int>(Points.size()) - 1);

    Points.push_back(Pivot);
    return true;
}

void TVornCanvas::KeepColumnExtremes(TPointArray& Points)
{
    if (Points.size() < 3)
        return;
    auto [lo, hi] = std::minmax_element(Points.begin(), Points.end(),
                                        [](const TPoint& A, const TPoint& B) { return A.X < B.X; });
    const long long first = lo->X;
    const long long columns = static_cast<long long>(hi->X) - first + 1;
    TPointArray kept;
    if (columns <= 4 * static_cast<long long>(Points.size())) {
        // One slot per column: its lowest and highest Y (Y of a column not seen stays inverted).
        std::vector<std::pair<int, int>> ys(
            static_cast<std::size_t>(columns),
            {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
        for (const TPoint& p : Points) {
            auto& c = ys[static_cast<std::size_t>(p.X - first)];
            c.first = std::min(c.first, p.Y);
            c.second = std::max(c.second, p.Y);
        }
        for (std::size_t i = 0; i < ys.size(); ++i) {
            if (ys[i].first > ys[i].second)
                continue;
            const int x = static_cast<int>(first + static_cast<long long>(i));
            kept.push_back(TPoint{x, ys[i].first});
            if (ys[i].second != ys[i].first)
                kept.push_back(TPoint{x, ys[i].second});
        }
    } else {
        // Columns spread far apart (positions off the image): sort instead.
        std::sort(Points.begin(), Points.end(), [](const TPoint& A, const TPoint& B) {
            return A.X < B.X || (A.X == B.X && A.Y < B.Y);
        });
        for (std::size_t i = 0; i < Points.size();) {
            std::size_t j = i;
            while (j + 1 < Points.size() && Points[j + 1].X == Points[i].X)
                ++j;
            kept.push_back(Points[i]);
            if (Points[j].Y != Points[i].Y)
                kept.push_back(Points[j]);
            i = j + 1;
        }
    }
    Points = std::move(kept);
}

} // namespace vorn
