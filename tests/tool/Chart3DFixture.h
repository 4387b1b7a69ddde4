// The window's chart in 3D for the picture tests: the chart and its 3D series with the
// window's stored settings and start-up changes, its smooth canvas, the clustering tool on
// the series, the iris flowers or random points, and the views a user goes through.
#pragma once

#include <QFile>
#include <QImage>

#include <memory>
#include <string>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/chart/VornViewFit.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "data/VornDataSets.h"
#include "platform/core/Classes.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

namespace vorn::test {

enum class TView3D { Fitted, Rotated, Zoomed };

class TChart3DPicture {
public:
    // Canvas: the window's smooth one unless Plain.
    explicit TChart3DPicture(std::unique_ptr<TCanvas3D> Canvas = nullptr)
    {
        ReadStored(Chart, "Chart1");
        ReadStored(Series, "Series2");
        Series.SetParentChart(&Chart);
        // As the window starts.
        Chart.BottomAxis().SetLabelStyle(talValue);
        Chart.View3DOptions().SetPerspective(90);
        Chart.SetChart3DPercent(100);
        Chart.LeftWall().SetAutoHide(true);
        Series.Pointer().SetDepth(4);
        Series.SetActive(true);
        Chart.SetView3D(true);
        Chart.SetCanvas(Canvas ? std::move(Canvas) : std::make_unique<TGDIPlusCanvas>());
        Tool.SetParentChart(&Chart);
        Tool.SetSeries(&Series);
    }
    ~TChart3DPicture() { Tool.SetSeries(nullptr); }

    // The flowers in the window's first view, coloured by species.
    void Iris()
    {
        Series.ClearPoints();
        for (const TIrisFlower& f : IrisFlowers()) {
            const TColor c = f.Species == "Iris-setosa"       ? clRed
                             : f.Species == "Iris-versicolor" ? clBlue
                                                              : clGreen;
            Series.AddPoint3D(f.Measures[0], f.Measures[1], f.Measures[2], f.Species, c);
        }
    }
    // The window's deep cloud of Count random points.
    void Random(int Count)
    {
        Series.ClearPoints();
        RandSeed(11);
        Series.BeginBatch();
        DrawRandomClouds(Count, {},
                         [this](double X, double Y, double Z) { Series.AddPoint3D(X, Y, Z); });
        Series.EndBatch();
    }
    void Cluster()
    {
        RandSeed(3);
        Tool.Execute();
    }
    void View(TView3D Kind, int Width, int Height)
    {
        Chart.SetBounds(Width, Height);
        FitView3D(Chart);
        TView3DOptions& v = Chart.View3DOptions();
        if (Kind == TView3D::Rotated) {
            v.SetRotation(310);
            v.SetElevation(20);
        } else if (Kind == TView3D::Zoomed) {
            // Far enough in that much of the box lies off the image.
            v.SetZoomFloat(v.ZoomFloat() * 3);
            v.SetHorizOffset(Width / 3);
            v.SetVertOffset(-Height / 4);
        }
    }
    QImage Render(int Width, int Height) { return Chart.Render(Width, Height); }

    TChart Chart{nullptr};
    TPoint3DSeries Series{nullptr};
    TClusteringTool Tool{nullptr};

private:
    static void ReadStored(TPersistent& Object, const std::string& Name)
    {
        QFile f(QString::fromStdString(std::string(EXAMPLE_FORMS_DIR) + "/" + Name + ".txt"));
        if (!f.open(QIODevice::ReadOnly))
            throw Exception("The stored settings of " + Name + " are missing");
        ReadProperties(Object, f.readAll().toStdString());
    }
};

} // namespace vorn::test
