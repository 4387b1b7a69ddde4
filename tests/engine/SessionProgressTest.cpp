// A long run's progress and its stop: what each algorithm and the indices report, a run
// stopped part way, results copied onto other records and adopted, the sampled indices.
#include "engine/VornClusteringSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/VornSampledIndices.h"
#include "platform/core/System.h"

namespace vorn {
namespace {

// N rows of two columns, each value a multiple of 0.005 below 5. It reseeds the process-wide
// generator, so a k-means run that follows continues from a known state.
std::vector<double> Rows(int N, std::uint32_t Seed)
{
    RandSeed(Seed);
    std::vector<double> rows(static_cast<std::size_t>(N) * 2);
    for (double& v : rows)
        v = Random(1000) * 0.005;
    return rows;
}

// Records every report; stops the run at StopAt reports (never when negative).
struct TRecorder {
    std::vector<std::pair<std::int64_t, std::int64_t>> Reports;
    int StopAt = -1;
    // The callback holds a bare pointer to this recorder, so the recorder must stay alive and in
    // place while a session uses it.
    TClusteringProgress Progress() { return {&Step, this}; }
    static bool Step(void* Self, std::int64_t Done, std::int64_t Total)
    {
        auto* r = static_cast<TRecorder*>(Self);
        r->Reports.push_back({Done, Total});
        // The report is stored before the test, so StopAt 2 lets the first report pass, refuses
        // the second and leaves exactly two in the list.
        return r->StopAt < 0 || static_cast<int>(r->Reports.size()) < r->StopAt;
    }
};

// Compares shape, child order and records exactly, without tolerance. A NaN coordinate makes two
// trees differ, since NaN is unequal to itself.
bool SameTree(const TCluster* A, const TCluster* B)
{
    if (A->Count() != B->Count() || A->Unclustered() != B->Unclustered() ||
        (A->Data() == nullptr) != (B->Data() == nullptr))
        return false;
    if (A->Data() && (A->Data()->X != B->Data()->X || A->Data()->Y != B->Data()->Y ||
                      A->Data()->Z != B->Data()->Z || A->Data()->Index != B->Data()->Index))
        return false;
    for (int i = 0; i < A->Count(); ++i)
        if (!SameTree(A->Clusters(i), B->Clusters(i)))
            return false;
    return true;
}

TEST(SessionProgress, EachAlgorithmReportsInItsOwnSteps)
{
    const std::vector<double> rows = Rows(300, 3);
    struct Case {
        TClusteringMethod Method;
        std::int64_t Total;
    };
    // The expected totals are the pass limit for k-means, the 299 merges that would join 300
    // points into one, and the 300 points for quality threshold.
    for (const Case c : {Case{cmKMeans, TKMeansClustering::DefaultMaxIterations},
                         Case{cmHierarchical, 299}, Case{cmQT, 300}}) {
        SCOPED_TRACE(c.Method);
        TClusteringSession s;
        s.SetPoints(rows.data(), 300, 2);
        s.SetMethod(c.Method);
        s.SetQTMaxDiameter(0.5);
        TRecorder r;
        s.SetProgress(r.Progress());
        s.Execute();
        ASSERT_FALSE(r.Reports.empty());
        for (const auto& [done, total] : r.Reports) {
            EXPECT_EQ(total, c.Total);
            EXPECT_GE(done, 0);
            EXPECT_LE(done, total);
        }
        if (c.Method == cmKMeans) {
            EXPECT_EQ(r.Reports.back().first, s.KMeans().Passes());
        }
        if (c.Method == cmHierarchical) {
            // The last report is one short of the merges made: with 5 clusters, 300 points take
            // 295 merges and the last figure is 294.
            EXPECT_EQ(r.Reports.back().first, 300 - s.Hierarchical().NumClusters() - 1);
        }
        // The same run without a callback gives the same tree.
        TClusteringSession plain;
        plain.SetPoints(rows.data(), 300, 2);
        plain.SetMethod(c.Method);
        plain.SetQTMaxDiameter(0.5);
        // k-means draws its seeds from the shared generator, so it is set to the same state before
        // each of the two runs. The second run of s still has its callback.
        RandSeed(1);
        plain.Execute();
        RandSeed(1);
        s.Execute();
        EXPECT_TRUE(SameTree(plain.Root(), s.Root()));

        // The indices report rows and end at their total.
        r.Reports.clear();
        s.Indices();
        ASSERT_FALSE(r.Reports.empty());
        EXPECT_EQ(r.Reports.back().first, r.Reports.back().second);
    }
}

TEST(SessionProgress, AStoppedRunRaisesAndLeavesItsResultEmpty)
{
    const std::vector<double> rows = Rows(2000, 4);
    for (const TClusteringMethod m : {cmKMeans, cmHierarchical, cmQT}) {
        SCOPED_TRACE(m);
        TClusteringSession s;
        s.SetPoints(rows.data(), 2000, 2);
        s.SetMethod(m);
        TRecorder r;
        // Stopping at the second report shows that the run went on after the first and made no
        // further call after being refused.
        r.StopAt = 2;
        s.SetProgress(r.Progress());
        EXPECT_THROW(s.Execute(), EClusteringCancelled);
        EXPECT_EQ(s.Root()->Count(), 0);
        EXPECT_EQ(r.Reports.size(), 2u); // it stopped at once
    }
    // The indices stop too, and are not kept.
    TClusteringSession s;
    s.SetPoints(rows.data(), 2000, 2);
    s.Execute();
    TRecorder r;
    r.StopAt = 1;
    s.SetProgress(r.Progress());
    EXPECT_THROW(s.Indices(), EClusteringCancelled);
    // Without this the recorder would refuse again and DaviesBouldin could not be measured. The
    // result must equal a direct calculation, so nothing partial was kept.
    s.SetProgress({});
    const TClusterIndices whole = TBaseClustering::CalcIndices(&s.Provider(), s.Root());
    EXPECT_EQ(s.DaviesBouldin(), whole.DaviesBouldin);
}

// Stops the run once Done reaches StopDone; records the largest Done it heard.
struct TMidwayStop {
    std::int64_t StopDone = 0;
    std::int64_t Total = -1;
    std::int64_t Largest = -1;
    int Calls = 0;
    bool Ordered = true;
    TClusteringProgress Progress() { return {&Step, this}; }
    static bool Step(void* Self, std::int64_t Done, std::int64_t Total)
    {
        auto* r = static_cast<TMidwayStop*>(Self);
        // Compared before Largest is updated, and Largest starts at -1 so that a first report of 0
        // is in order. Largest is simply the latest Done, which is the maximum only while Ordered
        // holds.
        r->Ordered = r->Ordered && Done >= r->Largest && Done <= Total;
        r->Largest = Done;
        r->Total = Total;
        ++r->Calls;
        // With StopDone 0 even a first report of 0 is refused, because 0 < 0 is false.
        return Done < r->StopDone;
    }
};

TEST(SessionProgress, TheLinkagesOverAllPointsStopMidwayAndRunAgainAsBefore)
{
    const std::vector<double> rows = Rows(1500, 7);
    for (const TLinkageMethod l :
         {lmSingle, lmComplete, lmAverage, lmWeighted, lmWard, lmCentroid, lmMedian}) {
        SCOPED_TRACE(static_cast<int>(l));
        TClusteringSession s;
        s.SetPoints(rows.data(), 1500, 2);
        s.SetMethod(cmHierarchical);
        s.SetLinkage(l);
        s.Hierarchical().SetLinkagePoints(lpAll);
        s.Execute();
        // A copy, because the stopped runs below empty the session's own list.
        const std::vector<TMergeStep> merges = s.Hierarchical().Merges();
        const TClusterIndices indices = s.Indices();

        // Half way through the merges, or while the distances are measured (a callback
        // that stops at the first report).
        for (const std::int64_t stop : {std::int64_t{700}, std::int64_t{0}}) {
            SCOPED_TRACE(stop);
            TMidwayStop r;
            r.StopDone = stop;
            s.SetProgress(r.Progress());
            EXPECT_THROW(s.Execute(), EClusteringCancelled);
            EXPECT_TRUE(r.Ordered);
            EXPECT_EQ(r.Total, 1499);
            // Equality, not just a lower bound: the run must report exactly 700 merges and make no
            // report beyond it.
            EXPECT_EQ(r.Largest, stop);
            if (stop == 0) {
                EXPECT_EQ(r.Calls, 1); // stopped at once
            }
            EXPECT_EQ(s.Root()->Count(), 0);
            EXPECT_TRUE(s.Hierarchical().Merges().empty());
        }
        // The settings stay: the next run is the first one again.
        s.SetProgress({});
        EXPECT_EQ(s.Hierarchical().LinkagePoints(), lpAll);
        EXPECT_EQ(s.Linkage(), l);
        s.Execute();
        const std::vector<TMergeStep>& again = s.Hierarchical().Merges();
        ASSERT_EQ(again.size(), merges.size());
        for (std::size_t i = 0; i < merges.size(); ++i) {
            // Heights are compared exactly, so a stopped run may not leave anything behind that
            // changes even the rounding. The assertions end the test at the first difference
            // instead of listing every later merge.
            ASSERT_EQ(again[i].A, merges[i].A) << i;
            ASSERT_EQ(again[i].B, merges[i].B) << i;
            ASSERT_EQ(again[i].Height, merges[i].Height) << i;
        }
        EXPECT_EQ(s.Indices().DaviesBouldin, indices.DaviesBouldin);
    }
}

TEST(SessionProgress, AResultCopiedOntoOtherRecordsAndAdoptedIsTheOwnRun)
{
    const std::vector<double> rows = Rows(500, 5);
    for (const TClusteringMethod m : {cmKMeans, cmHierarchical, cmQT}) {
        SCOPED_TRACE(m);
        TClusteringSession worker, shown;
        worker.SetPoints(rows.data(), 500, 2);
        shown.SetPoints(rows.data(), 500, 2);
        worker.SetMethod(m);
        worker.SetQTMaxDiameter(0.4);
        shown.CopySettings(worker);
        EXPECT_EQ(shown.Method(), m);
        EXPECT_EQ(shown.QTMaxDiameter(), 0.4);
        // The same seed is set again before the comparison run below, so k-means starts from the
        // same centres in both.
        RandSeed(9);
        worker.Execute();
        // Takes the start of both record arrays and their length, so a leaf can be carried over to
        // the record at the same position in the other session.
        auto copy = TClusteringSession::CopyResult(
            *worker.Root(), worker.Provider().Points().data(), shown.Provider().PointData(0), 500);
        shown.AdoptResult(m, *copy, worker.RunFigures());
        // Adopting moves the clusters out of the copy, which is left empty.
        EXPECT_EQ(copy->Count(), 0);
        // Every leaf is one of the shown session's records.
        bool own = true;
        ForEachLeaf(shown.Root(), [&](const TCluster* Leaf) {
            // Checks addresses, not values: equal coordinates would also pass if a leaf still
            // pointed into the worker's records.
            own = own && Leaf->Data() >= shown.Provider().Points().data() &&
                  Leaf->Data() < shown.Provider().Points().data() + 500;
        });
        EXPECT_TRUE(own);
        TClusteringSession own_;
        own_.SetPoints(rows.data(), 500, 2);
        own_.CopySettings(worker);
        // Only k-means needs the seed; for the other methods it changes nothing that the
        // comparison depends on.
        RandSeed(9);
        own_.Execute();
        EXPECT_TRUE(SameTree(shown.Root(), own_.Root()));
        EXPECT_EQ(shown.DaviesBouldin(), own_.DaviesBouldin());
    }
}

TEST(SampledIndices, AreReproducibleAndWholeForSmallResults)
{
    const std::vector<double> rows = Rows(3000, 6);
    TClusteringSession s;
    s.SetPoints(rows.data(), 3000, 2);
    s.Execute();
    int sampled = 0;
    const TClusterIndices whole = TBaseClustering::CalcIndices(&s.Provider(), s.Root());
    // The limit equals the number of points, so nothing is left out and the figures must match the
    // full calculation exactly.
    const TClusterIndices all =
        SampledIndices(&s.Provider(), s.Root(), 3000, IndexSampleSeed, nullptr, sampled);
    EXPECT_EQ(sampled, 3000);
    EXPECT_EQ(all.DaviesBouldin, whole.DaviesBouldin);
    EXPECT_EQ(all.Dunn, whole.Dunn);

    const TClusterIndices a =
        SampledIndices(&s.Provider(), s.Root(), 1000, IndexSampleSeed, nullptr, sampled);
    EXPECT_EQ(sampled, 1000);
    // The same seed and limit must choose the same sample, so the figures are compared exactly.
    const TClusterIndices b =
        SampledIndices(&s.Provider(), s.Root(), 1000, IndexSampleSeed, nullptr, sampled);
    EXPECT_EQ(a.DaviesBouldin, b.DaviesBouldin);
    EXPECT_EQ(a.Dunn, b.Dunn);
    // A sample of a third is close to the whole.
    EXPECT_NEAR(a.DaviesBouldin, whole.DaviesBouldin, 0.1 * whole.DaviesBouldin);
    // A different seed has to change the sample. Without this check, a function that ignored its
    // seed would pass the test for repeatable results.
    const TClusterIndices other =
        SampledIndices(&s.Provider(), s.Root(), 1000, IndexSampleSeed + 1, nullptr, sampled);
    EXPECT_NE(other.DaviesBouldin, a.DaviesBouldin);
}

} // namespace
} // namespace vorn
