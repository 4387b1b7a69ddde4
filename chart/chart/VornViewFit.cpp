#include "chart/chart/VornViewFit.h"

#include <algorithm>

#include "chart/panel/VornView3D.h"

namespace vorn {

double FitZoom3D(TCustomAxisPanel& Chart, const TRect& Margins)
{
    const TRect r = Chart.ChartRect();
    const int depth = Chart.Width3D();
    const TRect area{Margins.Left, r.Top + Margins.Top, Chart.Width() - Margins.Right,
                     Chart.Height() - Margins.Bottom};
    TCanvas3D& canvas = Chart.Canvas();
    TProjectionView view = Chart.ProjectionView();
    view.Is3D = true;
    auto fits = [&](double Zoom) {
        view.Zoom = Zoom;
        canvas.SetProjection(view, r, depth);
        for (const int x : {r.Left, r.Right})
            for (const int y : {r.Top, r.Bottom})
                for (const int z : {0, depth}) {
                    const TPoint p = canvas.ProjectPoint(x, y, z);
                    if (p.X < area.Left || p.X > area.Right || p.Y < area.Top || p.Y > area.Bottom)
                        return false;
                }
        return true;
    };
    // The box grows with the zoom: the largest zoom that fits, to a hundredth of a percent.
    double low = 1, high = 400;
    if (!fits(low)) {
        high = low;
    } else if (!fits(high)) {
        while (high - low > 0.01) {
            const double mid = (low + high) / 2;
            (fits(mid) ? low : high) = mid;
        }
    } else {
        low = high;
    }
    Chart.ProjectOnto(canvas, r, depth);
    return low;
}

namespace {

int WidestLabel(TCanvas3D& Canvas, TChartAxis& Axis)
{
    Canvas.Font().Assign(Axis.LabelsFont());
    int widest = 0;
    for (const auto& l : Axis.Labels(Canvas))
        widest = std::max(widest, Canvas.TextWidth(l.Text));
    return widest;
}

} // namespace

void FitView3D(TCustomAxisPanel& Chart)
{
    if (!Chart.View3D() || Chart.Width() <= 0 || Chart.Height() <= 0)
        return;
    Chart.Render(Chart.Width(), Chart.Height()); // the layout the zoom is fitted to
    // Room for what stands out of the box: the left axis' labels and title, the bottom axis'
    // labels and title below it, the depth axis' labels and title to the right.
    TCanvas3D& canvas = Chart.Canvas();
    canvas.Font().Assign(Chart.LeftAxis().LabelsFont());
    const int line = canvas.TextHeight("Wg");
    const int ticks = 8;
    TRect margins{WidestLabel(canvas, Chart.LeftAxis()) + line + ticks + 4, line / 2, line + ticks,
                  2 * line + ticks + 4};
    TChartDepthAxis& depth = Chart.DepthAxis();
    if (depth.Visible()) {
        const int widest = WidestLabel(canvas, depth);
        const int title = depth.Title().empty() ? 0 : canvas.TextWidth(depth.Title()) + 6;
        margins.Right = std::max(margins.Right, widest + title + ticks + 4);
    }
    Chart.View3DOptions().SetZoomFloat(FitZoom3D(Chart, margins));
}

} // namespace vorn
