// The clustering tool's settings, execution, colouring, series binding, streaming and
// registration.
#include "tool/VornClusteringTool.h"

#include <gtest/gtest.h>

#include <set>

#include "chart/chart/VornChart.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tool/ToolFixture.h"

namespace vorn {
namespace {

// Exercises the clustering tool from fresh defaults through runs, recolouring, series changes,
// streaming and class registration. Plain tests build a tool with no owner and look at settings
// alone, while the fixture tests bind a filled series and follow a run from Execute to the result
// root and on to the colours stored in the series. The tool hands its settings to one provider and
// three algorithm objects, and each algorithm keeps its own result tree, which is why switching
// the method can bring an earlier result back. Expected cluster colours are asked of the chart, so
// they follow its palette.
TEST(ClusteringTool, NewToolHasItsDefaults)
{
    TClusteringTool t(nullptr);
    EXPECT_TRUE(t.Active());
    EXPECT_TRUE(t.ColorEach());
    EXPECT_TRUE(t.ShowBounds());
    EXPECT_EQ(t.Transparency(), 75);
    EXPECT_EQ(t.Method(), cmKMeans);
    EXPECT_EQ(t.Distance(), dmEuclidean);
    EXPECT_EQ(t.Linkage(), lmNone);
    EXPECT_EQ(t.MinkowskiLambda(), 3.0f);
    EXPECT_EQ(t.Provider()->InvLambda(), 1.0f / 3.0f);
    EXPECT_EQ(t.Brush().Color(), clWhite);
    for (auto [marker, color] : {std::pair{t.Centers(), clRed}, std::pair{t.Centroids(), clLime}}) {
        EXPECT_FALSE(marker->Visible());
        EXPECT_EQ(marker->Brush().Color(), color);
        EXPECT_FALSE(marker->Pen().Visible());
        EXPECT_EQ(marker->HorizSize(), 4);
        EXPECT_EQ(marker->VertSize(), 4);
        EXPECT_EQ(marker->Style(), psCircle);
    }
    EXPECT_EQ(t.EditorClassName(), "TClusteringToolEditor");
    EXPECT_EQ(t.ToolDescription(), "Clustering");
    EXPECT_EQ(t.ToolLongDescription(), "Clustering");
    // One provider for all three algorithms; every root exists and is empty.
    EXPECT_EQ(t.KMeans()->Provider(), t.Provider());
    EXPECT_EQ(t.Hierarchical()->Provider(), t.Provider());
    EXPECT_EQ(t.QTClustering()->Provider(), t.Provider());
    for (auto m : {cmKMeans, cmHierarchical, cmQT}) {
        t.SetMethod(m);
        // The loop ends on cmQT, so the run without a series further down is made with quality
        // threshold selected.
        ASSERT_NE(t.CurrentRoot(), nullptr);
        EXPECT_EQ(t.CurrentRoot()->Count(), 0);
    }
    // Without a series a run gives an empty root.
    EXPECT_EQ(t.Execute()->Count(), 0);
}

TEST(ClusteringTool, LambdaZeroIsRefusedAndOtherValuesStoreTheirReciprocal)
{
    TClusteringTool t(nullptr);
    // Negative zero compares equal to zero but has its own sign bit, so both forms are tried;
    // dividing by either would give an infinite reciprocal.
    for (float zero : {0.0f, -0.0f}) {
        try {
            t.SetMinkowskiLambda(zero);
            // Reached only when the setter returns normally. ADD_FAILURE records the failure
            // without throwing, so the handler below does not swallow it.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Minkowski Lambda cannot be zero");
        }
        // A refused value must leave both the lambda and its reciprocal as they were, still 3 and
        // 1/3 here.
        EXPECT_EQ(t.MinkowskiLambda(), 3.0f);
        EXPECT_EQ(t.Provider()->InvLambda(), 1.0f / 3.0f);
    }
    t.SetMinkowskiLambda(0.5f);
    EXPECT_EQ(t.MinkowskiLambda(), 0.5f);
    // 1 / 0.5 = 2 and, below, 1 / -2 = -0.5 are exact in single precision, so plain equality is
    // enough. Negative lambdas are accepted.
    EXPECT_EQ(t.Provider()->InvLambda(), 2.0f);
    t.SetMinkowskiLambda(-2);
    EXPECT_EQ(t.Provider()->InvLambda(), -0.5f);
}

TEST(ClusteringTool, LinkageAndDistanceReachTheAlgorithmsAndProvider)
{
    TClusteringTool t(nullptr);
    t.SetLinkage(lmWard);
    EXPECT_EQ(t.Linkage(), lmWard);
    EXPECT_EQ(t.KMeans()->Linkage(), lmWard);
    EXPECT_EQ(t.Hierarchical()->Linkage(), lmWard);
    EXPECT_EQ(t.QTClustering()->Linkage(), lmWard);
    t.SetDistance(dmChebyshev);
    EXPECT_EQ(t.Provider()->DistanceMethod(), dmChebyshev);
    EXPECT_EQ(t.Distance(), dmChebyshev);
}

// One accessor pair for the count of the algorithm the method uses: hierarchical clustering's,
// else k-means' (quality threshold keeps k-means' count, as the dialog and front-end show it).
TEST(ClusteringTool, TheClusterCountFollowsTheMethod)
{
    TClusteringTool t(nullptr);
    // A new tool starts on k-means, so this count is stored with k-means.
    t.SetNumClusters(8);
    EXPECT_EQ(t.KMeans()->NumClusters(), 8);
    t.SetMethod(cmHierarchical);
    // Hierarchical clustering has a count of its own, still at its default because the 8 went to
    // k-means.
    EXPECT_EQ(t.NumClusters(), THierarchicalClustering::DefaultNumClusters);
    t.SetNumClusters(2);
    EXPECT_EQ(t.Hierarchical()->NumClusters(), 2);
    t.SetMethod(cmQT);
    // The 2 stored for hierarchical clustering does not show here: under quality threshold the
    // tool reads k-means' 8 again.
    EXPECT_EQ(t.NumClusters(), 8);
    EXPECT_EQ(&t.Session().KMeans(), t.KMeans());
}

// Joins the googletest fixture to ToolFixture, so each test gets a new chart, tool and pair of
// series, and the helpers below can compare the colours stored in the 2D series with a result
// tree.
class ClusteringToolRun : public ::testing::Test, public ToolFixture {
protected:
    void SetUp() override
    {
        // A fixed seed restarts the random sequence for each test, so results that draw on it do
        // not depend on which tests ran before.
        RandSeed(12345);
        Fill(FiveGroups());
        Tool->SetSeries(Series2D.get());
    }
    // Points of the 2D series per stored colour.
    std::vector<TColor> Colors() const
    {
        std::vector<TColor> c;
        for (int i = 0; i < Series2D->PointCount(); ++i)
            c.push_back(Series2D->StoredColor(i));
        return c;
    }
    // A point counts as uncoloured when its stored colour is clDefault. An empty series also gives
    // true, so the tests rely on the points filled in by SetUp.
    bool AllDefault() const
    {
        for (TColor c : Colors())
            if (c != clDefault)
                return false;
        return true;
    }
    // Every point of top-level cluster i has the chart's cluster colour i, unplaced points
    // the unplaced grey.
    void ExpectClusterColors(const TCluster* Root) const
    {
        for (int i = 0; i < Root->Count(); ++i) {
            std::vector<int> leaves;
            LeafIndices(Root->Clusters(i), leaves);
            // The colour index is the position under the root, and an unclustered node takes up a
            // position too: with such a node at 0, the next cluster is still expected in colour 1.
            const TColor expected = Root->Clusters(i)->Unclustered() ? UnplacedPointColor
                                                                     : Chart->ClusterColor(i);
            for (int index : leaves)
                EXPECT_EQ(Series2D->StoredColor(index), expected)
                    << "cluster " << i << " point " << index;
        }
    }
};

TEST_F(ClusteringToolRun, ExecuteColoursEachTopLevelCluster)
{
    Chart->SetColorPaletteIndex(4);
    Tool->KMeans()->SetNumClusters(5);
    TCluster* root = Tool->Execute();
    EXPECT_EQ(root, Tool->KMeans()->Root());
    // An empty root would let the colour check pass without looking at a single point, and one
    // cluster could not show that clusters differ.
    ASSERT_GT(root->Count(), 1);
    ExpectClusterColors(root);

    // Hierarchical: nested clusters take their top-level ancestor's colour.
    Tool->SetMethod(cmHierarchical);
    Tool->Hierarchical()->SetNumClusters(2);
    root = Tool->Execute();
    ASSERT_EQ(root->Count(), 2);
    // Looks for a grandchild of the root that has children itself. Without one the tree would be
    // too flat to show that deep leaves take the top-level colour.
    bool nested = false;
    for (int i = 0; i < root->Count(); ++i)
        for (int c = 0; c < root->Clusters(i)->Count(); ++c)
            nested = nested || root->Clusters(i)->Clusters(c)->Count() > 0;
    EXPECT_TRUE(nested);
    ExpectClusterColors(root);
    const auto colors = Colors();
    const std::set<TColor> used(colors.begin(), colors.end());
    // The set drops repeats, so equality means that exactly two colours occur and that no point
    // was left at clDefault.
    EXPECT_EQ(used, (std::set<TColor>{Chart->ClusterColor(0), Chart->ClusterColor(1)}));
}

TEST_F(ClusteringToolRun, ColouringAResultRepaintsTheChartOnce)
{
    // Keeps the run from colouring, so the explicit ColorClusters call below starts from
    // uncoloured points. That call colours even while ColorEach is off.
    Tool->SetColorEach(false);
    TCluster* root = Tool->Execute();
    ASSERT_GT(root->Count(), 1);
    int repaints = 0;
    // The handler holds a reference to a local counter, while the chart belongs to the fixture and
    // outlives the test body. It is therefore removed at the end of the test.
    Chart->OnInvalidate = [&] { ++repaints; };
    Tool->ColorClusters(root);
    EXPECT_EQ(repaints, 1);
    ExpectClusterColors(root);

    repaints = 0;
    Tool->SetColorEach(true);
    EXPECT_EQ(repaints, 1);
    repaints = 0;
    Tool->ResetColors();
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(AllDefault());
    Chart->OnInvalidate = nullptr;
}

TEST_F(ClusteringToolRun, ColorEachOffResetsAndOnRecoloursWithoutRecomputing)
{
    TCluster* root = Tool->Execute();
    const TCluster* first = root->Clusters(0);
    Tool->SetColorEach(false);
    EXPECT_TRUE(AllDefault());
    Tool->SetColorEach(true);
    // The same node address shows that the kept tree was coloured again and not rebuilt.
    EXPECT_EQ(root->Clusters(0), first);
    ExpectClusterColors(root);
    // With ColorEach off a run leaves the colours alone.
    Tool->SetColorEach(false);
    Tool->Execute();
    EXPECT_TRUE(AllDefault());
}

TEST_F(ClusteringToolRun, SwitchingMethodShowsEachAlgorithmsOwnResult)
{
    Tool->Execute();
    const auto kmeansColors = Colors();
    const TCluster* kmeansFirst = Tool->CurrentRoot()->Clusters(0);
    Tool->SetMethod(cmQT); // has not run yet
    EXPECT_EQ(Tool->CurrentRoot(), Tool->QTClustering()->Root());
    // An algorithm that has not run has an empty root, and switching to it must also take the
    // previous method's colours off the series.
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 0);
    EXPECT_TRUE(AllDefault());
    Tool->SetMethod(cmKMeans);
    EXPECT_EQ(Tool->CurrentRoot()->Clusters(0), kmeansFirst);
    // The colours come back from the kept k-means tree, with no second Execute.
    EXPECT_EQ(Colors(), kmeansColors);
}

TEST_F(ClusteringToolRun, QualityThresholdUnclusteredPointsAreGrey)
{
    Tool->SetMethod(cmQT);
    Tool->QTClustering()->SetMaxDiameter(0.15);
    Tool->QTClustering()->SetMinCount(4); // a point has three close neighbours at most
    TCluster* root = Tool->Execute();
    // No group can reach four members, so all points end up in a single node marked as
    // unclustered.
    ASSERT_EQ(root->Count(), 1);
    EXPECT_TRUE(root->Clusters(0)->Unclustered());
    for (TColor c : Colors())
        EXPECT_EQ(c, UnplacedPointColor);
}

TEST_F(ClusteringToolRun, RepaintsOnlyWhenASettingChanged)
{
    struct Case {
        const char* Name;
        std::function<void()> Change;
        bool Repaints;
    };
    // Distance, linkage and lambda matter only to the next run, so changing them leaves the
    // picture valid. Assigning a marker to itself still counts as a change.
    const std::vector<Case> cases = {
        {"same ShowBounds", [&] { Tool->SetShowBounds(true); }, false},
        {"other ShowBounds", [&] { Tool->SetShowBounds(false); }, true},
        {"same Transparency", [&] { Tool->SetTransparency(75); }, false},
        {"other Transparency", [&] { Tool->SetTransparency(50); }, true},
        {"Centers assigned", [&] { Tool->SetCenters(*Tool->Centers()); }, true},
        {"Centroids assigned", [&] { Tool->SetCentroids(*Tool->Centroids()); }, true},
        {"Distance", [&] { Tool->SetDistance(dmManhattan); }, false},
        {"Linkage", [&] { Tool->SetLinkage(lmSingle); }, false},
        {"MinkowskiLambda", [&] { Tool->SetMinkowskiLambda(2); }, false},
        {"same Method", [&] { Tool->SetMethod(cmKMeans); }, false},
    };
    Tool->SetColorEach(false); // colour changes repaint on their own
    for (const auto& c : cases) {
        // Rendering clears the repaint flag, including one raised by the resets at the end of the
        // previous pass.
        Chart->Render(200, 150);
        ASSERT_FALSE(Chart->NeedsRepaint());
        c.Change();
        EXPECT_EQ(Chart->NeedsRepaint(), c.Repaints) << c.Name;
        // Undoes what a case may have changed, so that the next one starts again with bounds shown
        // and transparency 75.
        Tool->SetShowBounds(true);
        Tool->SetTransparency(75);
    }
    // A method switch repaints while something is drawn, and not when nothing is.
    Chart->Render(200, 150);
    // Bounds are on again at this point, which is enough for a switch to repaint even though
    // nothing has been run in this test.
    Tool->SetMethod(cmQT);
    EXPECT_TRUE(Chart->NeedsRepaint());
    Tool->SetShowBounds(false);
    // Turning the bounds off asks for a repaint itself, so the flag has to be cleared before the
    // second switch. The markers are hidden by default, so nothing is left to draw.
    Chart->Render(200, 150);
    Tool->SetMethod(cmKMeans);
    EXPECT_FALSE(Chart->NeedsRepaint());
}

TEST_F(ClusteringToolRun, ChangingTheSeriesDiscardsEveryResult)
{
    Tool->Execute();
    Tool->SetMethod(cmHierarchical);
    Tool->Execute();
    Tool->SetSeries(Series2D.get()); // the same series: kept
    EXPECT_GT(Tool->Hierarchical()->Root()->Count(), 0);
    EXPECT_GT(Tool->KMeans()->Root()->Count(), 0);

    Tool->SetSeries(Series3D.get());
    EXPECT_EQ(Tool->Hierarchical()->Root()->Count(), 0);
    EXPECT_EQ(Tool->KMeans()->Root()->Count(), 0);
    EXPECT_EQ(Tool->QTClustering()->Root()->Count(), 0);
    EXPECT_EQ(Tool->Provider()->Series(), Series3D.get());
    EXPECT_TRUE(Tool->Provider()->Is3D());
    EXPECT_EQ(Tool->Centers()->ParentChart(), Chart.get());

    // Destroying the series unbinds the tool and empties the results.
    Tool->Execute();
    // Makes sure there is a result to lose before the series is destroyed.
    EXPECT_GT(Tool->CurrentRoot()->Count(), 0);
    Series3D.reset();
    EXPECT_EQ(Tool->Series(), nullptr);
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 0);
    EXPECT_TRUE(Tool->Provider()->Points().empty());
}

TEST_F(ClusteringToolRun, ClearEmptiesResultsAndCacheButKeepsColours)
{
    Tool->Execute();
    const auto colors = Colors();
    Tool->Clear();
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 0);
    EXPECT_TRUE(Tool->Provider()->Points().empty());
    // The colours are stored in the series and not in the result tree, so they outlast it.
    EXPECT_EQ(Colors(), colors);
    // Replaced points with the same count are read again after Clear.
    Series2D->XValues().SetValue(0, 1000);
    // The provider reloads by itself only when the point count changes. The count is the same
    // here, so without the Clear above the old X would still be served.
    Tool->Execute();
    EXPECT_EQ(Tool->Provider()->PointData(0)->X, 1000);
}

TEST_F(ClusteringToolRun, InactiveToolStillRunsAndColours)
{
    Tool->SetActive(false);
    EXPECT_GT(Tool->Execute()->Count(), 0);
    ExpectClusterColors(Tool->CurrentRoot());
}

TEST(ClusteringTool, StreamRoundTripOfAChangedTool)
{
    TClusteringTool a(nullptr);
    const std::string defaults = WriteProperties(a);
    // Always stored, though unchanged.
    EXPECT_NE(defaults.find("MinkowskiLambda"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("MaxDiameter"), std::string::npos) << defaults;
    EXPECT_EQ(defaults.find("ShowBounds"), std::string::npos) << defaults;
    // The markers' starting looks are their defaults: nothing of them is written.
    EXPECT_EQ(defaults.find("Centers"), std::string::npos) << defaults;
    EXPECT_EQ(defaults.find("Centroids"), std::string::npos) << defaults;

    a.SetColorEach(false);
    a.SetDistance(dmSorensen);
    a.SetLinkage(lmAverage);
    a.SetMethod(cmQT);
    a.SetMinkowskiLambda(1.5f);
    a.SetShowBounds(false);
    a.SetTransparency(30);
    a.KMeans()->SetNumClusters(7);
    a.KMeans()->SetMaxIterations(20);
    a.Hierarchical()->SetNumClusters(3);
    a.QTClustering()->SetMinCount(4);
    a.QTClustering()->SetMaxDiameter(0.25);
    a.Centers()->SetVisible(true);
    a.Centroids()->SetStyle(psDiamond);
    // Values that are the pen's and brush's class defaults, but not the markers' own.
    a.Centers()->Pen().SetVisible(true);
    // If white were skipped as the brush's class default, the reading tool would keep the marker's
    // own lime.
    a.Centroids()->Brush().SetColor(clWhite);
    a.Brush().SetColor(clYellow);
    const std::string text = WriteProperties(a);

    TClusteringTool b(nullptr);
    ReadProperties(b, text);
    // Writing the second tool again catches any stored property that was not read back, even one
    // without a check of its own below.
    EXPECT_EQ(WriteProperties(b), text);
    EXPECT_FALSE(b.ColorEach());
    EXPECT_EQ(b.Distance(), dmSorensen);
    EXPECT_EQ(b.Linkage(), lmAverage);
    EXPECT_EQ(b.Hierarchical()->Linkage(), lmAverage);
    EXPECT_EQ(b.Method(), cmQT);
    EXPECT_EQ(b.MinkowskiLambda(), 1.5f);
    // Reading must refresh the reciprocal along with the lambda; otherwise it would stay at the
    // 1/3 of a new tool.
    EXPECT_EQ(b.Provider()->InvLambda(), 1.0f / 1.5f);
    EXPECT_FALSE(b.ShowBounds());
    EXPECT_EQ(b.Transparency(), 30);
    EXPECT_EQ(b.KMeans()->NumClusters(), 7);
    EXPECT_EQ(b.KMeans()->MaxIterations(), 20);
    EXPECT_EQ(b.Hierarchical()->NumClusters(), 3);
    EXPECT_EQ(b.QTClustering()->MinCount(), 4);
    EXPECT_EQ(b.QTClustering()->MaxDiameter(), 0.25);
    EXPECT_TRUE(b.Centers()->Visible());
    EXPECT_EQ(b.Centroids()->Style(), psDiamond);
    EXPECT_TRUE(b.Centers()->Pen().Visible());
    // Only the centres' pen and the centroids' brush were changed, so the other marker's pen and
    // brush must keep their own defaults.
    EXPECT_FALSE(b.Centroids()->Pen().Visible());
    EXPECT_EQ(b.Centers()->Brush().Color(), clRed);
    EXPECT_EQ(b.Centroids()->Brush().Color(), clWhite);
    EXPECT_EQ(b.Brush().Color(), clYellow);
}

TEST(ClusteringTool, RegistrationPutsTheClassInTheToolList)
{
    RegisterClusteringTool();
    // The second call must not add a second entry, which the count below confirms.
    RegisterClusteringTool();
    const auto& types = ChartToolTypes();
    int entries = 0;
    for (const auto* c : types)
        entries += c->ClassName == "TClusteringTool";
    EXPECT_EQ(entries, 1);
    const TVornToolClass* cls = FindChartToolClass("TClusteringTool");
    ASSERT_NE(cls, nullptr);
    const auto tool = cls->Create(nullptr);
    EXPECT_EQ(tool->ToolDescription(), "Clustering");
    EXPECT_NE(dynamic_cast<TClusteringTool*>(tool.get()), nullptr);
    // Streaming finds it by name.
    ASSERT_NE(GetClass("TClusteringTool"), nullptr);
    EXPECT_EQ((*GetClass("TClusteringTool"))(nullptr)->ClassName(), "TClusteringTool");

    UnregisterClusteringTool();
    EXPECT_EQ(FindChartToolClass("TClusteringTool"), nullptr);
    // The registry is shared by the whole test program, so the class is put back for tests that
    // run later.
    RegisterClusteringTool();
}

} // namespace
} // namespace vorn
