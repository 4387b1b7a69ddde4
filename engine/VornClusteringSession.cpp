#include "engine/VornClusteringSession.h"

#include "engine/VornLeafWalk.h"
#include "platform/core/SysUtils.h"

namespace vorn {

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
    SetMinkowskiLambda(InitialMinkowskiLambda);
    FHierarchical = std::make_unique<THierarchicalClustering>(FProvider.get());
    FKMeans = std::make_unique<TKMeansClustering>(FProvider.get());
    FQT = std::make_unique<TQTClustering>(FProvider.get());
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
    if (Value == FMethod)
        return;
    FMethod = Value;
    DiscardScores();
}

void TClusteringSession::SetDistance(TDistanceMethod Value)
{
    FProvider->SetDistanceMethod(Value);
    DiscardScores();
}

void TClusteringSession::CheckMinkowskiLambda(float Value)
{
    if (Value == 0.0f)
        throw Exception("Minkowski Lambda cannot be zero");
}

void TClusteringSession::SetMinkowskiLambda(float Value)
{
    CheckMinkowskiLambda(Value);
    FProvider->SetLambda(Value);
    FProvider->SetInvLambda(1.0f / Value);
    if (FProvider->DistanceMethod() == dmMinkowski)
        DiscardScores();
}

void TClusteringSession::SetLinkage(TLinkageMethod Value)
{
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
    CheckMinkowskiLambda(MinkowskiLambda());
    if (FMethod == cmKMeans && !KMeansClustersRange.Contains(FKMeans->NumClusters()))
        throw ERangeError("Range check error: " + std::to_string(FKMeans->NumClusters()) +
                          " clusters");
}

TCluster* TClusteringSession::Execute()
{
    DiscardScores();
    switch (FMethod) {
    case cmKMeans:
        return FKMeans->Execute();
    case cmHierarchical:
        return FHierarchical->Execute();
    default:
        return FQT->Execute();
    }
}

TCluster* TClusteringSession::Root() const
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
    FHierarchical->Root()->Clear();
    FKMeans->Root()->Clear();
    FQT->Root()->Clear();
}

int TClusteringSession::ClusterCount()
{
    const TCluster* root = Root();
    int n = root->Count();
    if (n > 0 && root->Clusters(n - 1)->Unclustered())
        --n;
    return n;
}

const TRowClusters& TClusteringSession::Rows()
{
    if (!FRows)
        FRows = FindRowClusters(Root(), PointCount());
    return *FRows;
}

const std::vector<int>& TClusteringSession::Sizes()
{
    if (!FSizes) {
        std::vector<int> sizes(static_cast<std::size_t>(ClusterCount()), 0);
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
        const TCluster* root = Root();
        std::vector<TClusterCentre> centres(static_cast<std::size_t>(ClusterCount()));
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
        FIndices = TBaseClustering::CalcIndices(FProvider.get(), Root());
    return *FIndices;
}

double TClusteringSession::Silhouette()
{
    if (!FSilhouette)
        FSilhouette = vorn::Silhouette(*FProvider, Rows(), Root()->Count());
    return *FSilhouette;
}

TClusteringSession::TQuality TClusteringSession::Quality()
{
    const TClusterIndices& indices = Indices();
    return {indices.DaviesBouldin, indices.Dunn, Silhouette()};
}

double TClusteringSession::Inertia()
{
    if (!FInertia)
        FInertia = vorn::Inertia(Root());
    return *FInertia;
}

void TClusteringSession::DiscardScores()
{
    FRows.reset();
    FSizes.reset();
    FCentres.reset();
    FIndices.reset();
    FSilhouette.reset();
    FInertia.reset();
}

} // namespace vorn
