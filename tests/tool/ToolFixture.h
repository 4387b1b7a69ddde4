// A chart with a 2D and a 3D point series and a clustering tool on it, for the tool's tests.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

struct TXYZ {
    double X, Y, Z;
};

class ToolFixture {
public:
    ToolFixture()
    {
        Chart = std::make_unique<TChart>(nullptr);
        Series2D = std::make_unique<TPointSeries>(nullptr);
        Series2D->XValues().SetOrder(loNone);
        Series3D = std::make_unique<TPoint3DSeries>(nullptr);
        Chart->AddSeries(Series2D.get());
        Chart->AddSeries(Series3D.get());
        Tool = std::make_unique<TClusteringTool>(nullptr);
        Tool->SetParentChart(Chart.get());
    }
    ~ToolFixture()
    {
        Tool.reset();
        Series3D.reset();
        Series2D.reset();
        Chart.reset();
    }

    void Fill(const std::vector<TXYZ>& Points)
    {
        Series2D->ClearPoints();
        Series3D->ClearPoints();
        for (const auto& p : Points) {
            Series2D->AddPoint(p.X, p.Y);
            Series3D->AddPoint3D(p.X, p.Y, p.Z);
        }
    }

    std::unique_ptr<TChart> Chart;
    std::unique_ptr<TPointSeries> Series2D;
    std::unique_ptr<TPoint3DSeries> Series3D;
    std::unique_ptr<TClusteringTool> Tool;
};

// Five tight groups of four points around (10·g, 10·g), far from each other.
inline std::vector<TXYZ> FiveGroups()
{
    std::vector<TXYZ> pts;
    for (int g = 0; g < 5; ++g)
        for (int k = 0; k < 4; ++k)
            pts.push_back({10.0 * g + 0.1 * (k & 1), 10.0 * g + 0.1 * (k >> 1), 1.0 * g});
    return pts;
}

// The series positions of the leaves under Node, depth first.
inline void LeafIndices(const TCluster* Node, std::vector<int>& Out)
{
    if (Node->Count() == 0) {
        Out.push_back(Node->Data()->Index);
        return;
    }
    for (int i = 0; i < Node->Count(); ++i)
        LeafIndices(Node->Clusters(i), Out);
}

} // namespace vorn
