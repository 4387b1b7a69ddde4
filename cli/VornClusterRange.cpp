/*
 * Runs a clustering session once for each cluster count in a range and presents the figures of
 * those runs. RunClusterRange sets the count, executes, and collects one row per run, taking the
 * inertia from the session for k-means and from WithinSquares otherwise. Those rows then feed two
 * independent outputs: RangeReport builds a text, JSON or CSV table, and WriteRangeCurve paints
 * inertia and silhouette over the count and hands the PNG bytes to WritePictureFile. Both expect
 * the rows in the rising order of counts in which they were made.
 */
#include "cli/VornClusterRange.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "cli/VornClusterPicture.h"
#include "cli/VornKMeansStarts.h"
#include "engine/VornLeafWalk.h"
#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// The sum of squared distances of the points from their top-level cluster's mean.
double WithinSquares(const TCluster* Root)
{
    // Each cluster takes two walks over its leaves: the first sums the coordinates for the mean,
    // the second sums the squared distances from it. Points at x = 1 and x = 3 with equal y and z
    // have mean 2 and add 1 + 1 = 2. The unclustered group is left out, since its points share no
    // centre.
    double total = 0;
    for (int i = 0; i < Root->Count(); ++i) {
        const TCluster* c = Root->Clusters(i);
        if (c->Unclustered())
            continue;
        double x = 0, y = 0, z = 0, xx = 0, yy = 0, zz = 0;
        int n = 0;
        WalkLeaves(c, [&](const TCluster* Leaf) {
            const PClusterPoint p = Leaf->Data();
            // Leaves without a point, or with a negative index, don't stand for an input row. The
            // second walk must apply the same test, or the squares would cover other points than
            // the mean.
            if (!p || p->Index < 0)
                return;
            x += p->X;
            y += p->Y;
            z += p->Z;
            ++n;
        });
        // A cluster without counted leaves adds nothing; going on would divide by zero.
        if (n == 0)
            continue;
        const double mx = x / n, my = y / n, mz = z / n;
        WalkLeaves(c, [&](const TCluster* Leaf) {
            const PClusterPoint p = Leaf->Data();
            if (!p || p->Index < 0)
                return;
            xx += (p->X - mx) * (p->X - mx);
            yy += (p->Y - my) * (p->Y - my);
            zz += (p->Z - mz) * (p->Z - mz);
        });
        total += xx + yy + zz;
    }
    return total;
}

std::string Short(double Value)
{
    // NaN marks a figure that is not defined for the run, and shows as a dash in the text table.
    if (std::isnan(Value))
        return "-";
    char buf[64];
    // to_chars ignores the locale and writes no terminating zero, so the string is cut at r.ptr.
    // Six significant digits fit the buffer with room to spare.
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string JsonNumber(double Value)
{
    // JSON has no notation for NaN or infinity, so both become null.
    return std::isfinite(Value) ? ShortestText(Value) : std::string("null");
}

} // namespace

std::vector<TRangeRow> RunClusterRange(TClusteringSession& Session, const TClusterOptions& O)
{
    std::vector<TRangeRow> rows;
    // O.ClustersRange must hold a value here. Both ends are included: 2 to 5 gives four runs.
    const auto [first, last] = *O.ClustersRange;
    const bool kmeans = Session.Method() == cmKMeans;
    for (int k = first; k <= last; ++k) {
        Session.SetNumClusters(k);
        // Starts and restarts apply to k-means only, and if just one of the two options is given
        // the other falls back to draws or to a single start. Without either, the session executes
        // directly.
        const TCluster* root =
            kmeans && (O.Init || O.Restarts)
                ? RunKMeansStarts(Session, O.Init.value_or(TKMeansInit::Draws),
                                  O.Restarts.value_or(1), [&] { return Session.Execute(); })
                : Session.Execute();
        TRangeRow r;
        r.Asked = k;
        // Found can differ from Asked, so the row keeps both. The root and the session's figures
        // are read here, before the next turn of the loop changes the count and executes again.
        r.Found = root->Count();
        r.Inertia = kmeans ? Session.Inertia() : WithinSquares(root);
        const TClusteringSession::TQuality quality = Session.Quality();
        r.DaviesBouldin = quality.DaviesBouldin;
        r.Dunn = quality.Dunn;
        r.Silhouette = quality.Silhouette;
        rows.push_back(r);
    }
    return rows;
}

void RangeReport(const std::vector<TRangeRow>& Rows, TOutputFormat Format,
                 const std::string& Provenance, std::ostream& Out)
{
    std::string s;
    switch (Format) {
    case TOutputFormat::Text: {
        const char* names[] = {"k", "clusters", "inertia", "silhouette", "Davies-Bouldin", "Dunn"};
        std::vector<std::vector<std::string>> cells = {
            std::vector<std::string>(std::begin(names), std::end(names))};
        for (const TRangeRow& r : Rows)
            cells.push_back({std::to_string(r.Asked), std::to_string(r.Found), Short(r.Inertia),
                             Short(r.Silhouette), Short(r.DaviesBouldin), Short(r.Dunn)});
        // Six matches the number of headings and of cells in each row; another column needs this
        // number raised too. The headings are part of cells, so they count towards the widths.
        std::vector<std::size_t> width(6, 0);
        for (const auto& row : cells)
            for (std::size_t c = 0; c < row.size(); ++c)
                width[c] = std::max(width[c], row[c].size());
        for (const auto& row : cells) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                line += row[c];
                // Two blanks follow the widest cell of a column. Under "clusters", 8 wide, a "3"
                // gets 8 - 1 + 2 = 9 blanks if no cell is wider. The last column gets none, so
                // lines have no trailing blanks.
                if (c + 1 < row.size())
                    line += std::string(width[c] - row[c].size() + 2, ' ');
            }
            s += line + "\n";
        }
        break;
    }
    case TOutputFormat::Json:
        // Provenance comes as bare members without braces, so a comma is added only when there are
        // some.
        s = "{" + Provenance + (Provenance.empty() ? "" : ", ") + "\"range\": [";
        for (std::size_t i = 0; i < Rows.size(); ++i) {
            const TRangeRow& r = Rows[i];
            s += std::string(i ? ", " : "") + "{\"k\": " + std::to_string(r.Asked) +
                 ", \"clusters\": " + std::to_string(r.Found) +
                 ", \"inertia\": " + JsonNumber(r.Inertia) +
                 ", \"silhouette\": " + JsonNumber(r.Silhouette) +
                 ", \"daviesBouldin\": " + JsonNumber(r.DaviesBouldin) +
                 ", \"dunn\": " + JsonNumber(r.Dunn) + "}";
        }
        s += "]}\n";
        break;
    case TOutputFormat::Csv:
        s = "k,clusters,inertia,silhouette,daviesBouldin,dunn\n";
        for (const TRangeRow& r : Rows)
            s += std::to_string(r.Asked) + "," + std::to_string(r.Found) + "," +
                 ShortestText(r.Inertia) + "," + ShortestText(r.Silhouette) + "," +
                 ShortestText(r.DaviesBouldin) + "," + ShortestText(r.Dunn) + "\n";
        break;
    }
    Out << s;
}

void WriteRangeCurve(const std::vector<TRangeRow>& Rows, const std::string& File, int Width,
                     int Height)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is saved below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QFont font = p.font();
        // Sizes follow the picture's height: 900 gives 20 pixels, and anything under 495 gives the
        // minimum of 10. The margins below are multiples of the resulting line height.
        font.setPixelSize(std::max(10, Height / 45));
        p.setFont(font);
        const int fh = p.fontMetrics().height();
        // Leaves 7 line heights on the left and right for the scales, 3 above for the legend and 4
        // below for the counts and their caption.
        const QRectF plot(7.0 * fh, 3.0 * fh, Width - 14.0 * fh, Height - 7.0 * fh);
        // Rows must not be empty, as front and back are undefined then.
        const int first = Rows.front().Asked, last = Rows.back().Asked;
        auto xAt = [&](int K) {
            // A single count has no span to divide by, so it sits in the middle of the plot.
            return last == first ? plot.center().x()
                                 : plot.left() + plot.width() * (K - first) / (last - first);
        };
        // Each curve on its own scale: inertia on the left, silhouette on the right.
        auto range = [&](auto Value) {
            double lo = INFINITY, hi = -INFINITY;
            for (const TRangeRow& r : Rows)
                if (std::isfinite(Value(r))) {
                    lo = std::min(lo, Value(r));
                    hi = std::max(hi, Value(r));
                }
            // Without a finite value lo stays at infinity and hi at minus infinity; the scale then
            // falls back to 0 to 1.
            if (!(lo <= hi))
                return std::pair<double, double>(0, 1);
            // A flat curve would make yAt divide by zero or nearly so. A constant 5 gets the scale
            // 4.5 to 5.5 and runs through the middle.
            if (hi - lo < 1e-12 * std::max(1.0, std::fabs(hi)))
                return std::pair<double, double>(lo - 0.5, hi + 0.5);
            // Five per cent of air at each end keeps the extremes off the frame: 10 to 30 becomes
            // 9 to 31.
            const double pad = (hi - lo) * 0.05;
            return std::pair<double, double>(lo - pad, hi + pad);
        };
        const auto inertiaOf = [](const TRangeRow& r) { return r.Inertia; };
        const auto silhouetteOf = [](const TRangeRow& r) { return r.Silhouette; };
        const auto [iLo, iHi] = range(inertiaOf);
        const auto [sLo, sHi] = range(silhouetteOf);
        auto yAt = [&](double V, double Lo, double Hi) {
            // Image rows grow downwards, hence the subtraction from the bottom: Lo lands on the
            // lower edge and Hi on the upper.
            return plot.bottom() - plot.height() * (V - Lo) / (Hi - Lo);
        };
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(plot);
        for (const TRangeRow& r : Rows) {
            const double x = xAt(r.Asked);
            p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + fh / 3.0));
            p.drawText(QRectF(x - 2 * fh, plot.bottom() + fh / 2.0, 4 * fh, fh),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(r.Asked));
        }
        // Five labels on each side at the same heights, with the left text from the inertia scale
        // and the right from the silhouette scale.
        for (int t = 0; t <= 4; ++t) {
            const double y = plot.bottom() - plot.height() * t / 4;
            p.drawText(QRectF(0, y - fh / 2.0, plot.left() - fh / 2.0, fh),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(iLo + (iHi - iLo) * t / 4, 'g', 4));
            p.drawText(QRectF(plot.right() + fh / 2.0, y - fh / 2.0, 6 * fh, fh),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(sLo + (sHi - sLo) * t / 4, 'g', 3));
        }
        p.drawText(QRectF(plot.left(), plot.bottom() + 1.5 * fh, plot.width(), fh),
                   Qt::AlignHCenter, QStringLiteral("number of clusters"));
        auto curve = [&](auto Value, double Lo, double Hi, const QColor& Colour) {
            QPainterPath path;
            bool open = false;
            p.setPen(QPen(Colour, 2));
            p.setBrush(Colour);
            for (const TRangeRow& r : Rows) {
                // A figure that is not finite breaks the curve: the next finite one starts a new
                // piece with moveTo, so no line bridges the gap. A lone value between gaps still
                // shows as its dot.
                if (!std::isfinite(Value(r))) {
                    open = false;
                    continue;
                }
                const QPointF at(xAt(r.Asked), yAt(Value(r), Lo, Hi));
                if (open)
                    path.lineTo(at);
                else
                    path.moveTo(at);
                open = true;
                p.drawEllipse(at, fh / 4.0, fh / 4.0);
            }
            // The brush that fills the dots must be off here, or drawPath would fill the area
            // enclosed by the curve.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        };
        const QColor inertiaColour(0x1F, 0x5F, 0xBF), silhouetteColour(0xD0, 0x50, 0x10);
        curve(inertiaOf, iLo, iHi, inertiaColour);
        curve(silhouetteOf, sLo, sHi, silhouetteColour);
        p.setPen(inertiaColour);
        p.drawText(QRectF(plot.left(), fh, plot.width() / 2, fh), Qt::AlignLeft,
                   QStringLiteral("inertia (left)"));
        p.setPen(silhouetteColour);
        p.drawText(QRectF(plot.center().x(), fh, plot.width() / 2, fh), Qt::AlignRight,
                   QStringLiteral("silhouette (right)"));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a failure to encode raises before the target file is
    // touched.
    if (!image.save(&buffer, "PNG"))
        throw Exception("cannot paint the picture for '" + File + "'");
    WritePictureFile(File, bytes);
}

} // namespace vorn
