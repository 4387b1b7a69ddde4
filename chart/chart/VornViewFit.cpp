#include "chart/chart/VornViewFit.h"

#include <algorithm>

#include "chart/panel/VornView3D.h"

namespace vorn {

double FitZoom3D(TCustomAxisPanel& Chart, int Margin)
{
    const TRect r = Chart.ChartRect();
    const int depth = Chart.Width3D();
    const TRect area{Margin, r.Top, Chart.Width() - Margin, Chart.Height() - Margin};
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

void FitView3D(TCustomAxisPanel& Chart)
{
    if (!Chart.View3D() || Chart.Width() <= 0 || Chart.Height() <= 0)
        return;
    Chart.Render(Chart.Width(), Chart.Height()); // the layout the zoom is fitted to
    // Room for the labels and titles that stand out of the box: four lines, or the depth
    // axis' labels and title beside the box, whichever is more.
    TCanvas3D& canvas = Chart.Canvas();
    TChartDepthAxis& depth = Chart.DepthAxis();
    canvas.Font().Assign(depth.LabelsFont());
    int margin = canvas.TextHeight("Wg") * 4;
    if (depth.Visible()) {
        int widest = 0;
        for (const auto& l : depth.Labels(canvas))
            widest = std::max(widest, canvas.TextWidth(l.Text));
        const int title = depth.Title().empty() ? 0 : canvas.TextWidth(depth.Title()) + 6;
        margin = std::max(margin, widest + title + 16);
    }
    Chart.View3DOptions().SetZoomFloat(FitZoom3D(Chart, margin));
}

} // namespace vorn
