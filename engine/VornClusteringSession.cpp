/*
 * Keeps three clustering algorithms over one point provider and lets FMethod choose whose tree the
 * accessors read. New points first empty all three trees, a run then fills the chosen one, and the
 * flat views and scores are worked out from it on first request and kept in optionals.
 * DiscardScores empties those optionals whenever the tree, the metric or the choice of method
 * changes. A result made elsewhere takes another path: CopyResult rebuilds its tree over this
 * session's records and AdoptResult puts it in place of a run's.
 */
#include "engine/VornClusteringSession.h"

#include "engine/VornLeafWalk.h"
#include "platform/core/SysUtils.h"

namespace vorn {

// The names stand in the order of the enum's values, cmKMeans = 0 first; a new method needs its
// name at the same position.
const TEnumInfo ClusteringMethodInfo{"TClusteringMethod", {"cmKMeans", "cmHierarchical", "cmQT"}};

TClusteringSession::TClusteringSession()
    : TClusteringSession(std::make_unique<TPointArrayProvider>())
{
}

TClusteringSession::TClusteringSession(std::unique_ptr<TPointArrayProvider> AProvider)
    : FProvider(std::move(AProvider))
{
    if (!FProvider)
        throw Exception("A clustering session needs a point provider");
    // Touches only the provider and the empty score fields, so it can run before the algorithms
    // exist.
    SetMinkowskiLambda(InitialMinkowskiLambda);
    FHierarchical = std::make_unique<THierarchicalClustering>(FProvider.get());
    FKMeans = std::make_unique<TKMeansClustering>(FProvider.get());
    FQT = std::make_unique<TQTClustering>(FProvider.get());
    // The algorithms get the address of the member, so a callback set later through SetProgress
    // reaches them without being passed on again.
    FHierarchical->SetProgress(&FProgress);
    FKMeans->SetProgress(&FProgress);
    FQT->SetProgress(&FProgress);
}

TClusteringSession::~TClusteringSession()
{
    // The trees refer to the provider's records.
    FQT.reset();
    FKMeans.reset();
    FHierarchical.reset();
    FProvider.reset();
}

void TClusteringSession::SetPoints(const double* X, const double* Y, const double* Z,
                                   std::size_t Count)
{
    // Cleared while the old records still exist, so that no tree is left pointing at replaced
    // ones.
    ClearResults();
    FProvider->SetPoints(X, Y, Z, Count);
}

void TClusteringSession::SetPoints(const double* Rows, std::size_t Count, int Dimensions)
{
    ClearResults();
    FProvider->SetPoints(Rows, Count, Dimensions);
}

void TClusteringSession::PointsChanged()
{
    // The trees refer to records that may have moved.
    ClearResults();
}

void TClusteringSession::SetMethod(TClusteringMethod Value)
{
    // Choosing the same method again keeps its scores. A real change runs nothing: the other
    // algorithm's last tree simply becomes the current one, which the kept scores do not describe.
    if (Value == FMethod)
        return;
    FMethod = Value;
    DiscardScores();
}

void TClusteringSession::SetDistance(TDistanceMethod Value)
{
    FProvider->SetDistanceMethod(Value);
    // The trees stay, so scores asked for next measure the old clusters with the new metric.
    DiscardScores();
}

void TClusteringSession::CheckMinkowskiLambda(float Value)
{
    if (Value == 0.0f)
        throw Exception("Minkowski Lambda cannot be zero");
}

void TClusteringSession::SetMinkowskiLambda(float Value)
{
    // Checked before anything is stored, so a refused value leaves the exponent and its reciprocal
    // as a matching pair; 4 is stored with 0.25.
    CheckMinkowskiLambda(Value);
    FProvider->SetLambda(Value);
    FProvider->SetInvLambda(1.0f / Value);
    // The other metrics do not use the exponent, so their scores stay valid.
    if (FProvider->DistanceMethod() == dmMinkowski)
        DiscardScores();
}

void TClusteringSession::SetLinkage(TLinkageMethod Value)
{
    // All three get the same value, as Linkage() reads back only the k-means copy.
    FKMeans->SetLinkage(Value);
    FHierarchical->SetLinkage(Value);
    FQT->SetLinkage(Value);
}

int TClusteringSession::NumClusters() const
{
    return FMethod == cmHierarchical ? FHierarchical->NumClusters() : FKMeans->NumClusters();
}

void TClusteringSession::SetNumClusters(int Value)
{
    if (FMethod == cmHierarchical)
        FHierarchical->SetNumClusters(Value);
    else
        FKMeans->SetNumClusters(Value);
}

void TClusteringSession::SetMaxIterations(int Value)
{
    FKMeans->SetMaxIterations(Value);
}

void TClusteringSession::SetQTMinCount(int Value)
{
    FQT->SetMinCount(Value);
}

void TClusteringSession::SetQTMaxDiameter(double Value)
{
    FQT->SetMaxDiameter(Value);
}

void TClusteringSession::Validate() const
{
    // The setter already refuses zero, but a caller can also set the exponent directly on the
    // provider.
    CheckMinkowskiLambda(MinkowskiLambda());
    if (FMethod == cmKMeans && !KMeansClustersRange.Contains(FKMeans->NumClusters()))
        throw ERangeError("Range check error: " + std::to_string(FKMeans->NumClusters()) +
                          " clusters");
}

TCluster* TClusteringSession::Execute()
{
    Run();
    return Root();
}

void TClusteringSession::Run()
{
    // Done before the run, so that a run ending in an exception leaves no scores of the tree it
    // replaced.
    DiscardScores();
    switch (FMethod) {
    case cmKMeans:
        FKMeans->Execute();
        break;
    case cmHierarchical:
        FHierarchical->Execute();
        break;
    default:
        FQT->Execute();
        break;
    }
}

void TClusteringSession::CopySettings(const TClusteringSession& Source)
{
    SetMethod(Source.Method());
    SetDistance(Source.Distance());
    SetMinkowskiLambda(Source.MinkowskiLambda());
    SetLinkage(Source.Linkage());
    // Streaming carries each algorithm's own settings, both cluster counts included;
    // SetNumClusters would reach only the one the method selects.
    ReadProperties(*FKMeans, WriteProperties(*Source.FKMeans));
    ReadProperties(*FHierarchical, WriteProperties(*Source.FHierarchical));
    ReadProperties(*FQT, WriteProperties(*Source.FQT));
}

TCluster* TClusteringSession::RootOf(TClusteringMethod Method) const
{
    switch (Method) {
    case cmKMeans:
        // The tree is asked for: a result that waits for its leaves gets them.
        FKMeans->MakeLeaves();
        return FKMeans->Root();
    case cmHierarchical:
        return FHierarchical->Root();
    default:
        return FQT->Root();
    }
}

std::unique_ptr<TCluster> TClusteringSession::CopyResult(const TCluster& Source,
                                                         const TClusterPoint* From,
                                                         PClusterPoint To, std::size_t Count)
{
    // Gives the copy's record and whether the copy owns it. A provider record keeps its offset, so
    // From + 7 becomes To + 7; any other record, such as a centre, is duplicated and owned by the
    // new node.
    auto copyRecord = [&](const TCluster& Node) -> std::pair<PClusterPoint, bool> {
        const PClusterPoint d = Node.Data();
        if (!d)
            return {nullptr, false};
        if (!Node.OwnsData() && d >= From && d < From + Count)
            return {To + (d - From), false};
        return {new TClusterPoint(*d), true};
    };
    auto root = std::make_unique<TCluster>(true);
    if (Source.Data())
        root->SetData(new TClusterPoint(*Source.Data()));
    // Iterative: a merge tree can be as deep as it has points.
    std::vector<std::pair<const TCluster*, TCluster*>> stack{{&Source, root.get()}};
    while (!stack.empty()) {
        // Copied out by value, because pop_back destroys the stack's own pair.
        auto [from_, to] = stack.back();
        stack.pop_back();
        for (int i = 0; i < from_->Count(); ++i) {
            const TCluster* child = from_->Clusters(i);
            auto [record, owned] = copyRecord(*child);
            TCluster* copy = to->AddCluster(record, owned);
            // ClusterCount relies on this flag to leave out the unplaced group.
            copy->SetUnclustered(child->Unclustered());
            if (child->Count() > 0)
                stack.push_back({child, copy});
        }
    }
    return root;
}

TClusteringSession::TRunFigures TClusteringSession::RunFigures() const
{
    return TRunFigures{FKMeans->FPasses, FKMeans->FMoves, FKMeans->FConverged,
                       FHierarchical->FMerges};
}

void TClusteringSession::AdoptResult(TClusteringMethod Method, TCluster& Result,
                                     TRunFigures Figures)
{
    if (Method == cmKMeans) {
        // The old lists of positions belong to the tree being replaced, so they go before RootOf
        // below asks for leaves.
        FKMeans->ForgetMembers();
        FKMeans->FPasses = Figures.Passes;
        FKMeans->FMoves = Figures.Moves;
        FKMeans->FConverged = Figures.Converged;
    } else if (Method == cmHierarchical) {
        FHierarchical->FMerges = std::move(Figures.Merges);
    }
    TCluster* root = RootOf(Method);
    root->Clear();
    // A run also sets the root's own record (hierarchical clustering's centre of all).
    if (root->Data() && Result.Data())
        *root->Data() = *Result.Data();
    for (int i = 0; i < Result.Count(); ++i)
        root->Add(Result.Clusters(i));
    // The nodes now belong to this session's root; Result must let go of them, or two trees would
    // own them.
    Result.SetCount(0);
    // Scores describe the selected method's tree, so adopting a result for another method leaves
    // them valid.
    if (Method == FMethod)
        DiscardScores();
}

TCluster* TClusteringSession::Root() const
{
    return RootOf(FMethod);
}

const TCluster* TClusteringSession::TopLevel() const
{
    switch (FMethod) {
    case cmKMeans:
        return FKMeans->Root();
    case cmHierarchical:
        return FHierarchical->Root();
    default:
        return FQT->Root();
    }
}

void TClusteringSession::ClearResults()
{
    DiscardScores();
    // All three trees go, whichever method is selected, since they share the provider's records.
    FHierarchical->Root()->Clear();
    FKMeans->Root()->Clear();
    FKMeans->ForgetMembers();
    FQT->Root()->Clear();
}

int TClusteringSession::ClusterCount()
{
    const TCluster* root = TopLevel();
    int n = root->Count();
    // Five children with the unplaced group last give 4; an empty root gives 0.
    if (n > 0 && root->Clusters(n - 1)->Unclustered())
        --n;
    return n;
}

const TRowClusters& TClusteringSession::Rows()
{
    // LeavesPending is asked first because Root() would make the leaves this branch avoids.
    if (!FRows)
        FRows = LeavesPending() ? FindRowClusters(FKMeans->Members(), *FProvider, PointCount())
                                : FindRowClusters(Root(), PointCount());
    return *FRows;
}

const std::vector<int>& TClusteringSession::Sizes()
{
    if (!FSizes) {
        std::vector<int> sizes(static_cast<std::size_t>(ClusterCount()), 0);
        // Rows labelled −1 are skipped: labels 0, 1, 0, −1 with two clusters give sizes 2 and 1.
        for (const int c : Rows().Cluster)
            if (c >= 0 && static_cast<std::size_t>(c) < sizes.size())
                ++sizes[static_cast<std::size_t>(c)];
        FSizes = std::move(sizes);
    }
    return *FSizes;
}

const std::vector<TClusterCentre>& TClusteringSession::Centres()
{
    if (!FCentres) {
        const TCluster* root = TopLevel();
        std::vector<TClusterCentre> centres(static_cast<std::size_t>(ClusterCount()));
        // A node without a record keeps the centre 0, 0, 0.
        for (std::size_t i = 0; i < centres.size(); ++i)
            if (const PClusterPoint d = root->Clusters(static_cast<int>(i))->Data())
                centres[i] = {d->X, d->Y, d->Z};
        FCentres = std::move(centres);
    }
    return *FCentres;
}

const TClusterIndices& TClusteringSession::Indices()
{
    if (!FIndices)
        FIndices = TBaseClustering::CalcIndices(FProvider.get(), Root(), &FProgress);
    return *FIndices;
}

double TClusteringSession::Silhouette()
{
    // The count may include the unplaced group, which holds no labelled rows. The vorn:: prefix is
    // needed because the member hides the free function of that name.
    if (!FSilhouette)
        FSilhouette = vorn::Silhouette(*FProvider, Rows(), TopLevel()->Count());
    return *FSilhouette;
}

TClusteringSession::TQuality TClusteringSession::Quality()
{
    // The joint pass is taken only when both are absent; otherwise the calls below compute just
    // what is lacking.
    if (!FIndices && !FSilhouette) {
        const TClusterQuality q = IndicesAndSilhouette(*FProvider, Root(), Rows(), &FProgress);
        FIndices = q.Indices;
        FSilhouette = q.Silhouette;
    }
    const TClusterIndices& indices = Indices();
    return {indices.DaviesBouldin, indices.Dunn, Silhouette()};
}

double TClusteringSession::Inertia()
{
    if (!FInertia)
        FInertia = LeavesPending() ? vorn::Inertia(TopLevel(), FKMeans->Members(), *FProvider)
                                   : vorn::Inertia(Root());
    return *FInertia;
}

std::vector<int> TClusteringSession::NodeSizes() const
{
    const TCluster* root = TopLevel();
    // One entry for each child of the root, so with an unplaced group the result is one longer
    // than Sizes().
    std::vector<int> sizes(static_cast<std::size_t>(root->Count()), 0);
    if (LeavesPending()) {
        const std::span<const std::vector<int>> members = FKMeans->Members();
        for (std::size_t i = 0; i < sizes.size() && i < members.size(); ++i)
            sizes[i] = static_cast<int>(members[i].size());
        return sizes;
    }
    for (std::size_t i = 0; i < sizes.size(); ++i)
        WalkLeaves(root->Clusters(static_cast<int>(i)), [&](const TCluster* Leaf) {
            // Childless nodes without a record, or with a negative index, stand for no point and
            // are not counted.
            if (Leaf->Data() && Leaf->Data()->Index >= 0)
                ++sizes[i];
        });
    return sizes;
}

void TClusteringSession::DiscardScores()
{
    // References handed out by Rows, Sizes, Centres and Indices point into these optionals and end
    // here.
    FRows.reset();
    FSizes.reset();
    FCentres.reset();
    FIndices.reset();
    FSilhouette.reset();
    FInertia.reset();
}

} // namespace vorn
