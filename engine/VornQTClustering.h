// Quality-threshold clustering: in each cycle the free point with the most free neighbours
// closer than MaxDiameter seeds a cluster of itself and those neighbours; the points no
// cluster took end in one last node marked Unclustered.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/VornBaseClustering.h"

namespace vorn {

// One entry of a point's neighbour list: a point and its distance from the list's owner.
struct TDistanceEntry {
    std::int32_t Index;
    float Distance;
};
using TDistances = std::vector<TDistanceEntry>;

// Quicksort of Entries[First … Last] by Distance (Last is the index of the last entry, not a
// count). Not stable: the order it gives to equal distances decides the order of the leaves
// in a cluster, so it is kept exactly as it is.
void SortDistances(std::span<TDistanceEntry> Entries, int First, int Last);

class TQTClustering : public TBaseClustering {
public:
    explicit TQTClustering(TClusterProvider* AProvider);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // The root holds the clusters in the order they were formed (each: the seed's leaf, then
    // its neighbours by ascending distance), then the Unclustered node when points are left.
    TCluster* Execute() override;

    // The least number of neighbours a seed needs for its cluster to form. Default 1.
    static constexpr int DefaultMinCount = 1;
    // The diameter a new clustering starts with; the stream always stores the diameter.
    static constexpr double InitialMaxDiameter = 1.0;
    int MinCount() const { return FMinCount; }
    void SetMinCount(int Value) { FMinCount = Value; }
    // A point is a seed's neighbour when its distance is below this. 1.0 on creation; always
    // stored.
    double MaxDiameter() const { return FMaxDiameter; }
    void SetMaxDiameter(double Value) { FMaxDiameter = Value; }

private:
    void Run();

    int FMinCount = DefaultMinCount;
    double FMaxDiameter = InitialMaxDiameter;
};

} // namespace vorn
