// Test providers over a vector of points and helpers shared by the engine tests.
#pragma once

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "engine/VornClustering.h"
#include "platform/core/System.h"

namespace vorn::test {

// Euclidean distance over a vector of points; the float result is computed in long double
// and rounded once. Counts the distances it measured.
class TVectorProvider : public TClusterProvider {
public:
    TVectorProvider() = default;
    explicit TVectorProvider(std::vector<TClusterPoint> Points) { SetPoints(std::move(Points)); }

    void SetPoints(std::vector<TClusterPoint> Points)
    {
        FPoints = std::move(Points);
        for (std::size_t i = 0; i < FPoints.size(); ++i)
            FPoints[i].Index = static_cast<int>(i);
    }
    // Points on a line (Y = Z = 0).
    static TVectorProvider Line(const std::vector<double>& X)
    {
        std::vector<TClusterPoint> p;
        for (double x : X)
            p.push_back({x, 0, 0, 0});
        return TVectorProvider(p);
    }

    float PointDistance(PClusterPoint A, PClusterPoint B) override
    {
        ++Distances;
        if (Table && A->Index >= 0 && B->Index >= 0)
            return Table(A->Index, B->Index);
        const long double dx = static_cast<long double>(A->X) - B->X;
        const long double dy = static_cast<long double>(A->Y) - B->Y;
        const long double dz = static_cast<long double>(A->Z) - B->Z;
        const long double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        return static_cast<float>(Skew == 0 ? d : d + Skew * dx);
    }
    PClusterPoint PointData(int Index) override
    {
        return &FPoints[static_cast<std::size_t>(Index)];
    }
    int PointCount() override { return static_cast<int>(FPoints.size()); }

    std::vector<TClusterPoint>& Points() { return FPoints; }
    long Distances = 0;
    // Optional distances between point records by index (centres still measure Euclidean).
    std::function<float(int, int)> Table;
    // A non-zero skew breaks the symmetry (d(A, B) − d(B, A) = 2 · Skew · (A.X − B.X)), so a
    // result shows in which order a caller passed its records.
    long double Skew = 0;

private:
    std::vector<TClusterPoint> FPoints;
};

// n random points with coordinates r × 0.005, r uniform in 0 … 999 (optionally rounded to a
// coarse grid to force equal distances).
inline std::vector<TClusterPoint> RandomPoints(int N, double Grid = 0)
{
    std::vector<TClusterPoint> p(static_cast<std::size_t>(N));
    for (auto& q : p) {
        q.X = Random(1000) * 0.005;
        q.Y = Random(1000) * 0.005;
        if (Grid > 0) {
            q.X = std::nearbyint(q.X / Grid) * Grid;
            q.Y = std::nearbyint(q.Y / Grid) * Grid;
        }
    }
    return p;
}

// The point indices of the leaves below a node, in tree order.
inline void CollectLeaves(const TCluster* Node, std::vector<int>& Out)
{
    if (Node->Count() == 0) {
        Out.push_back(Node->Data()->Index);
        return;
    }
    for (int i = 0; i < Node->Count(); ++i)
        CollectLeaves(Node->Clusters(i), Out);
}

inline std::vector<int> Leaves(const TCluster* Node)
{
    std::vector<int> out;
    CollectLeaves(Node, out);
    return out;
}

// The indices of the leaves directly under a node.
inline std::vector<int> ChildIndices(const TCluster* Node)
{
    std::vector<int> out;
    for (int i = 0; i < Node->Count(); ++i)
        out.push_back(Node->Clusters(i)->Data()->Index);
    return out;
}

// True when every point 0 … N − 1 is a leaf of exactly one top-level cluster.
inline bool EachPointOnce(const TCluster* Root, int N)
{
    std::vector<int> all = Leaves(Root);
    if (static_cast<int>(all.size()) != N)
        return false;
    std::set<int> seen(all.begin(), all.end());
    return static_cast<int>(seen.size()) == N && *seen.begin() == 0 && *seen.rbegin() == N - 1;
}

// Seeds the generator so that its next draws below N are Draws (found by a short search).
inline std::uint32_t SeedFor(const std::vector<int>& Draws, int N)
{
    for (std::uint32_t s = 1;; ++s) {
        RandSeed(s);
        bool match = true;
        for (int d : Draws)
            if (Random(N) != d) {
                match = false;
                break;
            }
        if (match) {
            RandSeed(s);
            return s;
        }
    }
}

} // namespace vorn::test
