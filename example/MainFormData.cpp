// The window's data sets: five views of the iris data held in the layout, and a random cloud.
#include "example/MainForm.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "chart/panel/VornExtractField.h"
#include "chart/series/VornSeries.h"
#include "chart/tree/VornTree.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"
#include "ui_MainForm.h"

namespace vorn {

namespace {

// Column numbers (from 1) of X, Y and Z for each mapping; any other mapping loads as the last.
constexpr int IrisColumns[5][3] = {{1, 2, 3}, {2, 3, 4}, {3, 4, 1}, {4, 1, 2}, {1, 3, 4}};

TColor SpeciesColor(const std::string& Species)
{
    if (Species == "Iris-setosa")
        return clRed;
    if (Species == "Iris-versicolor")
        return clBlue;
    return clGreen;
}

// A random coordinate: 0.000 … 4.995 in steps of 0.005, formed in extended precision.
double RandomCoordinate()
{
    return static_cast<double>(static_cast<long double>(Random(1000)) * 0.005L);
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

void TForm1::LoadIrisData(int Mapping)
{
    if (!Series1 || !Series2)
        return;
    Series1->ClearPoints();
    Series2->ClearPoints();
    // Stays "," for the rest of the run.
    FieldSeparator() = std::string(1, ',');
    // The data is written with "." whatever the user's locale is.
    const TDecimalSeparatorScope dot('.');
    const int* cols = IrisColumns[(Mapping >= 0 && Mapping <= 3) ? Mapping : 4];
    const QTextDocument* lines = ui->IrisDataSet->document();
    for (QTextBlock b = lines->begin(); b.isValid(); b = b.next()) {
        const std::string line = b.text().toStdString();
        double column[4];
        for (int k = 0; k < 4; ++k)
            column[k] = StrToFloat(ExtractField(line, k + 1));
        const std::string species = ExtractField(line, 5);
        const TColor color = SpeciesColor(species);
        const double x = column[cols[0] - 1];
        const double y = column[cols[1] - 1];
        const double z = column[cols[2] - 1];
        Series1->AddPoint(x, y, species, color);
        Series2->AddPoint3D(x, y, z, species, color);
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
    if (Series1) {
        std::vector<std::pair<double, double>> points(static_cast<std::size_t>(std::max(n, 0)));
        for (auto& p : points) {
            p.first = RandomCoordinate();
            p.second = RandomCoordinate();
        }
        // Added in ascending X (the stable sort keeps equal X in drawing order), the points take
        // the places they would take added in drawing order, without moving the ones before
        // them each time.
        if (Series1->XValues().Order() == loAscending)
            std::stable_sort(points.begin(), points.end(),
                             [](const auto& A, const auto& B) { return A.first < B.first; });
        for (const auto& p : points)
            Series1->AddPoint(p.first, p.second, std::string(), clDefault);
    }
    if (Series2)
        for (int i = 0; i < n; ++i) {
            const double x = RandomCoordinate();
            const double y = RandomCoordinate();
            const double z = RandomCoordinate();
            Series2->AddPoint3D(x, y, z);
        }
}

void TForm1::ClearClusters()
{
    // The tree first: its nodes point into the tool's result.
    if (Tree1)
        Tree1->ClearNodes();
    if (ClusteringTool1)
        ClusteringTool1->Clear();
}

void TForm1::CBDataChange()
{
    // The random set is the last item, whatever its text.
    const bool random = ui->CBData->currentIndex() == ui->CBData->count() - 1;
    ui->LRandom->setEnabled(random);
    ui->ERandom->setEnabled(random);
    ui->BRandom->setEnabled(random);
    if (random)
        RandomCount(); // a refused count keeps the points and their clusters
    ClearClusters();
    if (random)
        LoadRandomData();
    else
        LoadIrisData(ui->CBData->currentIndex());
}

void TForm1::BRandomClick()
{
    // A refused count raises before anything changed. Past it the series are cleared first,
    // so the clusters go in the same step whatever happens.
    RandomCount();
    try {
        LoadRandomData();
    } catch (...) {
        ClearClusters();
        throw;
    }
    ClearClusters();
}

} // namespace vorn
