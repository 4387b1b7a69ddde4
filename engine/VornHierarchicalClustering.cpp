#include "engine/VornHierarchicalClustering.h"

#include <utility>

namespace vorn {

const TClassInfo& THierarchicalClustering::StaticClassInfo()
{
    static const TClassInfo info("THierarchicalClustering", &TBaseClustering::StaticClassInfo(),
                                 std::move(TPropertyList<THierarchicalClustering>().Integer(
                                     "NumClusters", &THierarchicalClustering::NumClusters,
                                     &THierarchicalClustering::SetNumClusters, 5)));
    return info;
}

THierarchicalClustering::THierarchicalClustering(TClusterProvider* AProvider)
    : TBaseClustering(AProvider)
{
}

THierarchicalClustering::~THierarchicalClustering() = default;

TCluster* THierarchicalClustering::Execute()
{
    return ExecuteRun([this] { Run(); });
}

void THierarchicalClustering::Run()
{
    // The matrix lives only inside the run, also when the run fails.
    struct TRelease {
        std::unique_ptr<TMatrixList>& Matrix;
        ~TRelease() { Matrix.reset(); }
    } release{FMatrix};
    const double n = FCount;
    CheckWorkingMemory(n * (n - 1) / 2 + 40.0 * n, sizeof(float));
    TCluster* root = FRoot.get();
    for (int p = 0; p < FCount; ++p)
        root->AddCluster(FProvider->PointData(p), false);
    BuildMatrix();
    do {
        if (!FindAndMerge())
            break;
    } while (FCount > FNumClusters);
    FMatrix.reset();
    FProvider->CalcCenter(root);
}

void THierarchicalClustering::BuildMatrix()
{
    const int n = FCount;
    FMatrix = std::make_unique<TMatrixList>();
    FMatrix->SetCapacity(n);
    for (int i = 0; i < n; ++i) {
        const PClusterPoint p = FProvider->PointData(i);
        auto row = std::make_unique<TMatrix>();
        row->SetCapacity(n - 1 - i); // exactly the row's entries: the triangle and no slack
        for (int j = i + 1; j < n; ++j)
            row->AddEntry(FProvider->PointDistance(p, FProvider->PointData(j)));
        FMatrix->Add(row.release());
    }
}

bool THierarchicalClustering::FindAndMerge()
{
    TCluster* root = FRoot.get();
    TMatrix** rows = FMatrix->List();

    // Closest pair from the cached row minima; the lowest row wins a tie.
    float best = VornNoDistance;
    int p = -1;
    int q = -1;
    for (int i = 0; i < FCount; ++i) {
        if (best > rows[i]->MinValue()) {
            best = rows[i]->MinValue();
            p = i;
            q = i + rows[i]->MinIndex() + 1;
        }
    }
    if (p < 0)
        return false;

    // The merged node takes A's position; B leaves the root and lives under it.
    TCluster* a = root->Clusters(p);
    TCluster* b = root->Clusters(q);
    auto merged = std::make_unique<TCluster>(true);
    merged->SetData(FProvider->NewData(nullptr));
    merged->SetCapacity(2); // the two children below go in without an allocation
    TCluster* c = merged.release();
    root->SetItems(p, c);
    c->Add(a);
    c->Add(b);
    --FCount;
    root->Delete(q);
    FProvider->CalcCenter(c);

    // Column Q leaves the rows above it.
    for (int i = 0; i < q; ++i) {
        TMatrix* row = rows[i];
        const int k = q - i - 1;
        const int minIndex = row->MinIndex();
        row->SetMinDirty(k == minIndex);
        row->Delete(k);
        if (k < minIndex)
            row->SetMinIndex(minIndex - 1);
    }
    // Row Q goes.
    FMatrix->Free(q);

    // Row P is refilled: the merged node comes first for the nodes after it.
    TMatrix* rowP = rows[p];
    float* entries = rowP->List();
    for (int j = p + 1; j < FCount; ++j)
        entries[j - p - 1] = ClusterDistance(c, root->Clusters(j));
    rowP->UpdateMin();

    // Column P in the rows above it: the merged node comes second.
    for (int k = 0; k < p; ++k) {
        const float d = ClusterDistance(root->Clusters(k), c);
        TMatrix* row = rows[k];
        const int index = p - k - 1;
        row->List()[index] = d;
        if (row->MinDirty())
            continue;
        if (!(d >= row->MinValue())) {
            row->SetMinValue(d);
            row->SetMinIndex(index);
        } else if (row->MinIndex() == index) {
            row->SetMinDirty(true); // the minimum was overwritten by a larger value
        }
    }

    for (int i = 0; i < q; ++i)
        if (rows[i]->MinDirty())
            rows[i]->UpdateMin();
    return true;
}

} // namespace vorn
