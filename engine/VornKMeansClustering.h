// K-means: assign every point to the nearest centre, move every centre to the mean of its
// points, in whole passes, until a pass moves no point or MaxIterations passes have run.
#pragma once

#include <span>
#include <vector>

#include "engine/VornBaseClustering.h"

namespace vorn {

class TKMeansClustering : public TBaseClustering {
public:
    explicit TKMeansClustering(TClusterProvider* AProvider);

    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo();

    // A flat tree: the root holds the non-empty clusters in the order of their seeds, each
    // holding its points' leaves in the order they joined. A negative NumClusters raises
    // ERangeError before any point is assigned and leaves the root empty.
    TCluster* Execute() override;

    // Centres drawn at the start; the result has at most this many clusters. Default 5.
    static constexpr int DefaultNumClusters = 5;
    static constexpr int DefaultMaxIterations = 1000;
    int NumClusters() const { return FNumClusters; }
    void SetNumClusters(int Value) { FNumClusters = Value; }
    // The largest number of passes, the first included. Default 1000.
    int MaxIterations() const { return FMaxIterations; }
    void SetMaxIterations(int Value) { FMaxIterations = Value; }

    // The number of passes the last run made, the last one (which moved nothing, unless
    // MaxIterations stopped the run) included; 0 before any run and for a run without points.
    int Passes() const { return FPasses; }
    // The points the last pass moved (so far, during a run: read from its progress callback).
    int Moves() const { return FMoves; }
    // Point positions to start from, one per cluster, instead of drawing NumClusters of them
    // at random (a caller's own seeding: k-means++, distinct points, a restart's best); empty,
    // as it starts, for the draws. Not a published setting.
    const std::vector<int>& StartPoints() const { return FStartPoints; }
    void SetStartPoints(std::vector<int> Points) { FStartPoints = std::move(Points); }
    // Whether the last run ended on a pass that moved no point (a fixed point), rather than
    // being stopped by MaxIterations; false before any run.
    bool Converged() const { return FConverged; }

    // Whether a run keeps each cluster's points as a list of point positions only, leaving
    // the clusters without leaves until MakeLeaves: a leaf node costs far more than its row
    // number, and a caller that reads labels, sizes and centres never needs one. Taken only
    // where the provider's centres are its base's means (CentresAreMeans); otherwise the run
    // makes its leaves as it goes. Not a published setting; off, as it starts.
    bool LeavesOnDemand() const { return FLeavesOnDemand; }
    void SetLeavesOnDemand(bool Value) { FLeavesOnDemand = Value; }
    // Whether the last run's clusters still wait for their leaves (the root's clusters then
    // hold their centres and no children).
    bool LeavesPending() const { return FLeavesPending; }
    // While LeavesPending, one list per cluster of the root: its point positions in the
    // order its leaves take; empty otherwise.
    std::span<const std::vector<int>> Members() const { return FMembers; }
    // Gives a pending result its leaves: the tree a run that makes its leaves leaves, node
    // for node. Nothing when no result is pending. A failed allocation leaves the result
    // waiting, as it was.
    void MakeLeaves();

    // A pass's nearest-centre rule, for callers that run the passes themselves (over parts of
    // a data set held elsewhere): Nearest[i] is the position of the centre nearest to
    // Records[i] under the provider's metric, the lower position keeping a tie, −1 where no
    // distance is below VornNoDistance. The same batches and comparisons as a pass, so the
    // same answer for each point whatever the run of records it comes in.
    static void NearestCentres(TClusterProvider* Provider, std::span<const PClusterPoint> Records,
                               std::span<const PClusterPoint> Centres, int* Nearest);

private:
    friend class TClusteringSession; // adopts a run made elsewhere
    struct TRun;
    struct TBlock;
    struct TTeam;
    // From this many centres on, a block's points are measured point by point.
    static constexpr int ManyCentres = 16;
    static int MaxThreads();
    void Run();
    // The passes of one run; Capped keeps only the seeds that can hold points, and answers
    // false (the root to be cleared) when a NaN distance showed that this does not hold.
    bool RunPasses(bool Capped);
    // The passes themselves, until no point moves or MaxIterations; false on a NaN distance
    // in a capped run.
    bool PassLoop(TRun& Run);
    // How many threads besides the calling one find nearest centres ahead of its settling:
    // none where the pass is too short to pay for them.
    static int Helpers(int Points, int Centres);
    // A helper's part of the passes, until the team quits.
    void Help(TRun& Run, TTeam& Team) const;
    // Draws NumClusters seed points and makes a cluster on a copy of each, in draw order;
    // when Run is capped, only those clusters that can ever hold points.
    void Seed(TRun& Run, int Draws);
    // Asks for every point's record once.
    void FindRecords(TRun& Run);
    // One pass: every point finds its nearest centre; returns the number of points moved.
    int AssignPoints(TRun& Run, bool FirstPass);
    // The same with helpers: they find the nearest centres of blocks ahead, this thread
    // settles every block in order and measures itself each block not ready at its turn.
    void AssignWithTeam(TRun& Run, bool FirstPass);
    // The records of a block of points, listed in Block when the run does not keep them.
    static const PClusterPoint* BlockRecords(const TRun& Run, int First, int Count, TBlock& Block);
    // The nearest centre of each point of a block (−1: none reached), into Block.
    void FindNearest(const TRun& Run, int Count, TBlock& Block, const PClusterPoint* Records) const;
    // The same on squared doubles, for a provider whose distances follow them.
    template <bool Spatial>
    void FindNearestBySquares(const TRun& Run, int Count, TBlock& Block,
                              const PClusterPoint* Records) const;
    // The nearest centre of one point from its distances, as the provider gives them (into
    // Block's distances; a NaN among them noted in Block on a capped run).
    int NearestByDistances(const TRun& Run, PClusterPoint Record, TBlock& Block) const;
    // The moves of one block of points and the sums of its leading members, in point order.
    void SettleBlock(TRun& Run, int First, int Count, const int* Nearest,
                     const PClusterPoint* Records, bool FirstPass);
    // The child lists follow the moves of the pass.
    void MoveLeaves(TRun& Run, bool FirstPass);
    // Every centre becomes the mean of its cluster's points (0, 0, 0 for an empty one).
    void MoveCentres(TRun& Run);
    // Clusters that ended without points leave the root (their member lists too).
    void RemoveEmptyClusters(TRun& Run);
    // Forgets a pending result's member lists (the root is emptied or replaced elsewhere).
    void ForgetMembers();

    int FNumClusters = DefaultNumClusters;
    int FMaxIterations = DefaultMaxIterations;
    int FPasses = 0;
    int FMoves = 0;
    bool FConverged = false;
    bool FLeavesOnDemand = false;
    bool FLeavesPending = false;
    std::vector<int> FStartPoints;
    // Per cluster of a pending result, its point positions in leaf order.
    std::vector<std::vector<int>> FMembers;
};

} // namespace vorn
