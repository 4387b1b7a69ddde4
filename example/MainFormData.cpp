// The window's data sets: five views of the built-in iris data, and a random cloud
// (data/VornDataSets.h holds the data).
#include "example/MainForm.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornExtractField.h"
#include "chart/series/VornSeries.h"
#include "chart/tree/VornTree.h"
#include "data/VornDataSets.h"
#include "example/VornFileData.h"
#include "example/BackgroundWork.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"
#include "ui_MainForm.h"

namespace vorn {

namespace {

TColor SpeciesColor(const std::string& Species)
{
    if (Species == "Iris-setosa")
        return clRed;
    if (Species == "Iris-versicolor")
        return clBlue;
    return clGreen;
}

// Raises "Out of memory" before a load of Count points into both series that could not fit
// in the memory the machine has, instead of growing until the system gives up.
void CheckRandomCount(int Count)
{
    // The 2D and the 3D point, their values and a stored colour each.
    constexpr double BytesPerPoint = (2 + 3) * sizeof(double) + 2 * sizeof(TColor);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return;
    if (Count * BytesPerPoint > static_cast<double>(pages) * static_cast<double>(pageSize) / 2)
        throw std::bad_alloc();
}

// Closes both series' batch brackets on every way out of the load.
class TBatch {
public:
    TBatch(TChartSeries* A, TChartSeries* B) : FA(A), FB(B)
    {
        if (FA)
            FA->BeginBatch();
        if (FB)
            FB->BeginBatch();
    }
    ~TBatch()
    {
        if (FA)
            FA->EndBatch();
        if (FB)
            FB->EndBatch();
    }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

private:
    TChartSeries* FA;
    TChartSeries* FB;
};

} // namespace

void TForm1::SetAxisTitles(const std::string& X, const std::string& Y, const std::string& Z)
{
    if (!Chart1)
        return;
    Chart1->BottomAxis().SetTitle(X);
    Chart1->LeftAxis().SetTitle(Y);
    Chart1->DepthAxis().SetTitle(Z);
}

void TForm1::LoadIrisData(int Mapping)
{
    if (!Series1 || !Series2)
        return;
    Series1->ClearPoints();
    Series2->ClearPoints();
    // The iris loader leaves the field separator "," for the rest of the run.
    FieldSeparator() = std::string(1, ',');
    const TIrisMapping m = IrisMapping(Mapping);
    SetAxisTitles(IrisMeasureName(m.X), IrisMeasureName(m.Y), IrisMeasureName(m.Z));
    for (const TIrisFlower& f : IrisFlowers()) {
        const TColor color = SpeciesColor(f.Species);
        const double x = f.Measures[m.X];
        const double y = f.Measures[m.Y];
        const double z = f.Measures[m.Z];
        Series1->AddPoint(x, y, f.Species, color);
        Series2->AddPoint3D(x, y, z, f.Species, color);
    }
}

int TForm1::RandomCount() const
{
    const int n = StrToInt(ui->ERandom->text().toStdString());
    CheckRandomCount(n);
    return n;
}

void TForm1::LoadRandomData()
{
    // Read first: a count that is refused leaves the points as they are.
    const int n = RandomCount();
    if (Series1)
        Series1->ClearPoints();
    if (Series2)
        Series2->ClearPoints();
    const TBatch batch(Series1, Series2);
    SetAxisTitles("X", "Y", "Z");
    // A series freed elsewhere draws no cloud.
    std::vector<std::pair<double, double>> points;
    std::function<void(double, double)> flat;
    if (Series1) {
        points.reserve(static_cast<std::size_t>(std::max(n, 0)));
        flat = [&](double X, double Y) { points.emplace_back(X, Y); };
    }
    std::function<void(double, double, double)> deep;
    if (Series2)
        deep = [this](double X, double Y, double Z) { Series2->AddPoint3D(X, Y, Z); };
    DrawRandomClouds(n, flat, deep);
    if (Series1) {
        // Added in ascending X (the stable sort keeps equal X in drawing order), the points take
        // the places they would take added in drawing order, without moving the ones before
        // them each time.
        if (Series1->XValues().Order() == loAscending)
            std::stable_sort(points.begin(), points.end(),
                             [](const auto& A, const auto& B) { return A.first < B.first; });
        for (const auto& p : points)
            Series1->AddPoint(p.first, p.second, std::string(), clDefault);
    }
}

void TForm1::ClearClusters()
{
    CancelWork(); // a run on the points replaced now
    DiscardClusters();
}

void TForm1::DiscardClusters()
{
    FShownRun = 0;
    // The tree first: its nodes point into the tool's result.
    if (Tree1)
        Tree1->ClearNodes();
    if (ClusteringTool1)
        ClusteringTool1->Clear();
}

void TForm1::LoadFileData(const TFileData& Data)
{
    if (!Series1 || !Series2)
        return;
    Series1->ClearPoints();
    Series2->ClearPoints();
    // The file's order, so that point i is the file's i-th row read, as in the front-end.
    Series1->XValues().SetOrder(loNone);
    {
        const TBatch batch(Series1, Series2);
        const auto columns = static_cast<std::size_t>(Data.Columns());
        for (std::size_t r = 0; r < Data.InputRows.size(); ++r) {
            const double* p = Data.Points.data() + r * columns;
            Series1->AddPoint(p[0], p[1], std::string(), clDefault);
            Series2->AddPoint3D(p[0], p[1], columns == 3 ? p[2] : 0.0);
        }
    }
    SetAxisTitles(Data.ColumnNames[0], Data.ColumnNames[1],
                  Data.Is3D() ? Data.ColumnNames[2] : std::string());
    setWindowTitle(QString::fromStdString(Data.Name) + QStringLiteral(" - ") + FCaption);
    if (ui->CB3D->isChecked() != Data.Is3D())
        ui->CB3D->setChecked(Data.Is3D()); // CB3DClick: a Z column shows in 3D
    std::string status = RowsText(Data.Rows()) + " of " + Data.Name + " shown";
    if (Data.Skipped > 0)
        status += "; " + RowsText(Data.Skipped) + " with missing values left out";
    ShowStatus(status);
}

void TForm1::LeaveFileData()
{
    if (Series1)
        Series1->XValues().SetOrder(loAscending);
    setWindowTitle(FCaption);
}

void TForm1::CBDataChange()
{
    const TFileData* file = CurrentFile();
    // The random set is the last item, whatever its text.
    const bool random = !file && ui->CBData->currentIndex() == ui->CBData->count() - 1;
    ui->LRandom->setEnabled(random);
    ui->ERandom->setEnabled(random);
    ui->BRandom->setEnabled(random);
    if (random)
        RandomCount(); // a refused count keeps the points and their clusters
    ClearClusters();
    if (file) {
        LoadFileData(*file);
        return;
    }
    LeaveFileData();
    if (random)
        LoadRandomData();
    else
        LoadIrisData(ui->CBData->currentIndex());
}

void TForm1::StartRandomData(int Count)
{
    // The clusters of the points about to go, now; the old points stay shown until the new
    // ones are drawn.
    ClearClusters();
    const std::uint32_t seed = GetRandSeed();
    const bool ascending = Series1 && Series1->XValues().Order() == loAscending;
    FWork->Start([this, Count, seed, ascending](TWorkContext& Context) {
        RandSeed(seed); // the clouds the window's own draws would give
        auto flat = std::make_shared<std::vector<std::pair<double, double>>>();
        auto deep = std::make_shared<std::vector<TClusterPoint>>();
        flat->reserve(static_cast<std::size_t>(Count));
        deep->reserve(static_cast<std::size_t>(Count));
        Context.Report(Count, 0, "Drawing %1 random points");
        DrawRandomClouds(
            Count, [&](double X, double Y) { flat->emplace_back(X, Y); },
            [&](double X, double Y, double Z) {
                deep->push_back(TClusterPoint{X, Y, Z, -1});
            });
        if (Context.Cancelled())
            return;
        if (ascending)
            std::stable_sort(flat->begin(), flat->end(),
                             [](const auto& A, const auto& B) { return A.first < B.first; });
        const std::uint32_t seedAfter = GetRandSeed();
        Context.Deliver([this, flat, deep, seed, seedAfter] {
            DiscardClusters(); // this work is the current one: nothing else to cancel
            if (Series1)
                Series1->ClearPoints();
            if (Series2)
                Series2->ClearPoints();
            const TBatch batch(Series1, Series2);
            if (Series1)
                for (const auto& p : *flat)
                    Series1->AddPoint(p.first, p.second, std::string(), clDefault);
            if (Series2)
                for (const TClusterPoint& p : *deep)
                    Series2->AddPoint3D(p.X, p.Y, p.Z);
            if (GetRandSeed() == seed)
                RandSeed(seedAfter);
        });
    });
    ShowWorking(true);
}

void TForm1::BRandomClick()
{
    // A refused count raises before anything changed. Past it the series are cleared first,
    // so the clusters go in the same step whatever happens.
    const int n = RandomCount();
    if (n > BackgroundRandomPoints) {
        StartRandomData(n);
        return;
    }
    try {
        LoadRandomData();
    } catch (...) {
        ClearClusters();
        throw;
    }
    ClearClusters();
}

} // namespace vorn
