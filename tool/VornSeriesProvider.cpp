#include "tool/VornSeriesProvider.h"

#include "chart/series/VornSeries.h"
#include "tool/VornLeafRecords.h"

namespace vorn {

int TSeriesProvider::PointCount()
{
    if (!FSeries)
        return 0;
    const int n = FSeries->PointCount();
    if (static_cast<std::size_t>(n) != Points().size())
        LoadCache();
    return n;
}

void TSeriesProvider::SetSeries(TChartSeries* Value)
{
    if (Value == FSeries)
        return;
    FSeries = Value;
    if (FSeries)
        LoadCache();
}

void TSeriesProvider::LoadCache()
{
    const TChartValueList& xs = FSeries->XValues();
    const TChartValueList& ys = FSeries->YValues();
    const bool threeD = FSeries->ValueLists().Count() > 2;
    const TChartValueList* zs = threeD ? &FSeries->ValueLists()[2] : nullptr;
    const int n = FSeries->PointCount();
    BeginPoints(threeD, static_cast<std::size_t>(n > 0 ? n : 0));
    // A list that holds fewer values than the series has points (one filled or emptied on
    // its own) gives 0 where it has none, never a read past its values.
    auto value = [](const TChartValueList& List, int I) {
        return I < List.Count() ? List.ValueAt(I) : 0.0;
    };
    for (int i = 0; i < n; ++i)
        AddPoint(value(xs, i), value(ys, i), zs ? value(*zs, i) : 0.0);
}

void TSeriesProvider::AddScreenPoints(const TCluster* Node, TPointArray& Target) const
{
    if (!Node || !FSeries)
        return;
    // A tree left over from before the series shrank must not read past its values.
    const int count = FSeries->PointCount();
    ForEachLeafRecord(Node, [&](const TClusterPoint& d) {
        if (d.Index >= 0 && d.Index < count)
            Target.push_back(TPoint{FSeries->XScreenPos(d.Index), FSeries->YScreenPos(d.Index)});
    });
}

} // namespace vorn
