#include "cli/VornClusterPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

#include "chart/canvas/VornCanvas.h"
#include "chart/canvas/VornGLCanvas.h"
#include "chart/series/VornSeries.h"
#include "data/VornDataSets.h"
#include "platform/graphics/VornSaveFile.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/VornSaveFile.h"

namespace vorn {

namespace {

// Fills each top-level cluster's bounds with the cluster's own colour. It runs before the
// clustering tool on tceAfterDraw and draws through the tool's own cluster drawing, in a style
// of bounds only, coloured per cluster; the tool itself then draws only the markers.
class TClusterFillTool : public TVornCustomTool {
public:
    explicit TClusterFillTool(TClusteringTool& Tool) : TVornCustomTool(nullptr), FTool(Tool) {}

    void ToolEvent(TToolChartEvent Event) override
    {
        if (Event == tceAfterDraw && ParentChart() && FTool.Series())
            DrawFills();
        TVornCustomTool::ToolEvent(Event);
    }

private:
    void DrawFills()
    {
        TClusteringTool::TClusterDrawStyle style;
        style.Bounds = true;
        const TCluster* root = FTool.CurrentRoot();
        const bool threeD = FTool.Provider()->Is3D();
        // Inside the plot area of a flat chart, as the tool's own drawing.
        if (!ParentChart()->View3D())
            ParentChart()->Canvas().SetClipRect(ParentChart()->ChartRect());
        for (int i = 0; i < root->Count(); ++i) {
            const TCluster* c = root->Clusters(i);
            if (c->Unclustered())
                continue;
            style.BoundsColor = ParentChart()->ClusterColor(i);
            if (threeD)
                FTool.DrawCluster3D(c, style);
            else
                FTool.DrawCluster2D(c, style);
        }
        ParentChart()->Canvas().ClearClipRect();
    }

    TClusteringTool& FTool;
};

} // namespace

void WritePictureFile(const std::string& File, const QByteArray& Bytes)
{
    // A failed write leaves an old picture of that name as it was.
    const QString Reason = WriteWholeFile(QFile::decodeName(File.c_str()), Bytes);
    if (!Reason.isEmpty())
        throw Exception("cannot write the picture to '" + File + "': " + Reason.toStdString());
}

std::unique_ptr<TVornCustomTool> MakeClusterFillTool(TClusteringTool& Tool)
{
    return std::make_unique<TClusterFillTool>(Tool);
}

void WriteClusterPicture(TChart& Chart, TChartSeries& Series, const TClusterOptions& O,
                         const std::vector<std::string>& Names, const TRowClusters& Rows)
{
    static const char* const defaults[3] = {"X", "Y", "Z"};
    // The iris mappings name their measurements.
    const TIrisMapping iris = IrisMapping(O.IrisMapping);
    const int measures[3] = {iris.X, iris.Y, iris.Z};
    auto title = [&](std::size_t i) {
        if (O.Input == TInputKind::Iris)
            return IrisMeasureName(measures[i]);
        return i < Names.size() && !Names[i].empty() ? Names[i] : std::string(defaults[i]);
    };
    Chart.BottomAxis().SetTitle(title(0));
    Chart.LeftAxis().SetTitle(title(1));
    if (dynamic_cast<TCustom3DSeries*>(&Series))
        Chart.DepthAxis().SetTitle(title(2));

    for (const int row : Rows.Unclustered)
        Series.SetPointColor(row, UnplacedPointColor);

    if (O.OpenGL) {
        // Lit as the example's OpenGL switch is: one light from the viewer.
        auto canvas = std::make_unique<TGLCanvas>();
        TGLLighting lights;
        lights.AmbientLight = 8;
        lights.Lights[0].Visible = true;
        lights.Shininess = 0.5;
        canvas->SetLighting(lights);
        Chart.SetCanvas(std::move(canvas));
    } else {
        Chart.SetCanvas(std::make_unique<TGDIPlusCanvas>());
    }
    const QImage image = Chart.Render(O.Width, O.Height);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        throw Exception("cannot paint the picture for '" + O.PngFile + "'");
    WritePictureFile(O.PngFile, bytes);
}

} // namespace vorn
