#include "chart/widgets/VornExport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>

#include <algorithm>

#include "chart/panel/VornPanel.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/VornSaveFile.h"

namespace vorn {

namespace {

std::string Quoted(const QString& FileName)
{
    return "\"" + QDir::toNativeSeparators(FileName).toStdString() + "\"";
}

QImage Picture(TCustomVornPanel& Panel)
{
    // A panel with no size yet still gives an image of at least 1 by 1 pixel, so the writers do
    // not get an empty one.
    return Panel.Render(std::max(Panel.Width(), 1), std::max(Panel.Height(), 1));
}

// Devices that keep vectors draw at the resolution pictures are measured at, so that text
// takes the room the layout gave it.
int PictureDpi()
{
    static const int dpi = QImage(1, 1, QImage::Format_RGB32).logicalDpiX();
    return dpi;
}

void WriteSvg(TCustomVornPanel& Panel, QIODevice& Device)
{
    Panel.SetBounds(std::max(Panel.Width(), 1), std::max(Panel.Height(), 1));
    const QSize size(Panel.Width(), Panel.Height());
    QSvgGenerator Svg;
    Svg.setOutputDevice(&Device);
    Svg.setSize(size);
    Svg.setViewBox(QRect(QPoint(0, 0), size));
    Svg.setResolution(PictureDpi());
    Svg.setTitle(QStringLiteral("Chart"));
    // Shapes and text as they are drawn; an OpenGL picture only as the picture.
    if (Panel.PaintTo(Svg, QTransform()))
        return;
    const QImage Image = Picture(Panel);
    QPainter P;
    if (!P.begin(&Svg))
        throw Exception("Cannot start the SVG document");
    P.drawImage(0, 0, Image);
    P.end();
}

// Paints Panel on the page of Pdf, inside its page margins and the panel's print margins, as
// shapes and text; false when the panel's canvas renders pictures only. The writer draws at the
// resolution pictures are measured at (vectors lose nothing by it).
bool PaintVectorPage(TCustomVornPanel& Panel, QPdfWriter& Pdf)
{
    Pdf.setResolution(PictureDpi());
    const QRect page(0, 0, Pdf.width(), Pdf.height());
    Panel.SetBounds(std::max(Panel.Width(), 1), std::max(Panel.Height(), 1));
    const QRect r = PrintRect(Panel, page);
    QTransform toPage;
    toPage.translate(r.left(), r.top());
    toPage.scale(double(r.width()) / Panel.Width(), double(r.height()) / Panel.Height());
    return Panel.PaintTo(Pdf, toPage);
}

void WritePdf(TCustomVornPanel& Panel, QIODevice& Device)
{
    QPdfWriter Pdf(&Device);
    Pdf.setTitle(QStringLiteral("Chart"));
    // A printer's ordinary margins around the page's printable area.
    Pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    if (PaintVectorPage(Panel, Pdf))
        return;
    const QRect page(0, 0, Pdf.width(), Pdf.height());
    QPainter P;
    if (!P.begin(&Pdf))
        throw Exception("Cannot start the PDF document");
    PaintPage(Panel, P, page);
    P.end();
}

} // namespace

QString ChartFileFilters()
{
    return QStringLiteral("PNG picture (*.png);;JPEG picture (*.jpg *.jpeg);;Bitmap (*.bmp);;"
                          "SVG drawing (*.svg);;PDF document (*.pdf);;"
                          "Chart settings (*.vgc *.txt)");
}

void SaveChartToFile(TCustomVornPanel& Panel, const QString& FileName)
{
    const QString Type = QFileInfo(FileName).suffix().toLower();
    const bool Picture2D = Type == "png" || Type == "jpg" || Type == "jpeg" || Type == "bmp";
    const bool Known =
        Picture2D || Type == "svg" || Type == "pdf" || Type == "vgc" || Type == "txt";
    if (!Known)
        throw Exception("Cannot save the chart as " + Quoted(FileName) +
                        ": the file type is not one of PNG, JPEG, BMP, SVG, PDF or chart "
                        "settings (.vgc, .txt)");
    // The whole file is made in memory first; only a complete one replaces the old file.
    QByteArray Bytes;
    {
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        if (Picture2D) {
            const QByteArray Format = Type == "jpeg" ? QByteArray("jpg") : Type.toLatin1();
            if (!Picture(Panel).save(&Buffer, Format.constData()))
                throw Exception("Cannot write " + Quoted(FileName) + " as a picture");
        } else if (Type == "svg") {
            WriteSvg(Panel, Buffer);
        } else if (Type == "pdf") {
            WritePdf(Panel, Buffer);
        } else {
            const std::string Text = WriteProperties(Panel);
            Buffer.write(Text.data(), qint64(Text.size()));
        }
    }
    const QString Reason = WriteWholeFile(FileName, Bytes);
    if (!Reason.isEmpty())
        throw Exception("Cannot write " + Quoted(FileName) + ": " + Reason.toStdString());
}

namespace {

QString& LastChartFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString ChartDialogPath(const QString& FileName)
{
    const QString& folder = LastChartFolder();
    return folder.isEmpty() ? FileName : QDir(folder).filePath(FileName);
}

void RememberChartDialogFolder(const QString& ChosenFile)
{
    LastChartFolder() = QFileInfo(ChosenFile).absolutePath();
}

void CopyChartToClipboard(TCustomVornPanel& Panel)
{
    QClipboard* Clipboard = QGuiApplication::clipboard();
    if (!Clipboard)
        throw Exception("The clipboard is not available");
    Clipboard->setImage(Picture(Panel));
}

QRect PrintRect(const TCustomVornPanel& Panel, const QRect& PageRect)
{
    const TRect M = Panel.PrintMargins();
    // Margins are percentages of the page, held within 0 to 100. Left and right of 60 each on a
    // page 1000 wide would leave -200, so the room below is at least 1.
    auto Percent = [](int V) { return std::clamp(V, 0, 100); };
    const int L = PageRect.width() * Percent(M.Left) / 100;
    const int R = PageRect.width() * Percent(M.Right) / 100;
    const int T = PageRect.height() * Percent(M.Top) / 100;
    const int B = PageRect.height() * Percent(M.Bottom) / 100;
    const int W = std::max(PageRect.width() - L - R, 1);
    const int H = std::max(PageRect.height() - T - B, 1);
    const int PW = std::max(Panel.Width(), 1);
    const int PH = std::max(Panel.Height(), 1);
    // Keeps the panel's proportions: as wide as the room allows unless that is too tall.
    int DW = W;
    // The product is taken in 64 bits, since a page width in printer dots times a panel height can
    // pass the range of int.
    int DH = static_cast<int>(static_cast<long long>(W) * PH / PW);
    // Room of 800 by 1120 and a panel of 200 by 400: the full width needs a height of 1600, too
    // tall, so the height becomes 1120 and the width 1120 * 200 / 400 = 560. The 240 left over is
    // halved to centre it.
    if (DH > H) {
        DH = H;
        DW = std::max(static_cast<int>(static_cast<long long>(H) * PW / PH), 1);
    }
    // A very flat panel can round down to a height of 0.
    DH = std::max(DH, 1);
    return QRect(PageRect.left() + L + (W - DW) / 2, PageRect.top() + T, DW, DH);
}

void PaintPage(TCustomVornPanel& Panel, QPainter& Painter, const QRect& PageRect)
{
    // The picture has the panel's screen size and is stretched to the page's resolution, hence the
    // smooth scaling.
    const QImage Image = Picture(Panel);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter.drawImage(PrintRect(Panel, PageRect), Image);
}

void PrintChart(TCustomVornPanel& Panel, QPrinter& Printer)
{
    QPainter P;
    if (!P.begin(&Printer))
        throw Exception("Cannot start printing on " +
                        (Printer.outputFormat() == QPrinter::PdfFormat
                             ? Quoted(Printer.outputFileName())
                             : "\"" + Printer.printerName().toStdString() + "\""));
    // The painter's origin is the top left of the printable area.
    const QRect Printable = Printer.pageLayout().paintRectPixels(Printer.resolution());
    // Only the size of the printable area is passed on; its offset on the paper is already in the
    // painter's origin and would count twice.
    PaintPage(Panel, P, QRect(QPoint(0, 0), Printable.size()));
    P.end();
}

void PrintChartToPdfFile(TCustomVornPanel& Panel, const QString& FileName)
{
    QByteArray Bytes;
    {
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        const QPrinter Defaults(QPrinter::HighResolution);
        QPdfWriter Pdf(&Buffer);
        Pdf.setTitle(QStringLiteral("Chart"));
        Pdf.setPageLayout(Defaults.pageLayout());
        // Shapes and text; an OpenGL picture as the picture, at the printer's resolution.
        if (!PaintVectorPage(Panel, Pdf)) {
            Pdf.setResolution(Defaults.resolution());
            QPainter P;
            if (!P.begin(&Pdf))
                throw Exception("Cannot start printing on " + Quoted(FileName));
            // The painter's origin is the top left of the printable area, as on a printer.
            const QRect Printable = Pdf.pageLayout().paintRectPixels(Pdf.resolution());
            PaintPage(Panel, P, QRect(QPoint(0, 0), Printable.size()));
            P.end();
        }
    }
    const QString Reason = WriteWholeFile(FileName, Bytes);
    if (!Reason.isEmpty())
        throw Exception("Cannot write " + Quoted(FileName) + ": " + Reason.toStdString());
}

bool PrintChartDialog(QWidget* Parent, TCustomVornPanel& Panel)
{
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer installed: the page goes to a PDF file.
        const QString Name = QFileDialog::getSaveFileName(
            Parent, QStringLiteral("Print to PDF"), ChartDialogPath(QStringLiteral("chart.pdf")),
            QStringLiteral("PDF document (*.pdf)"));
        if (Name.isEmpty())
            return false;
        RememberChartDialogFolder(Name);
        PrintChartToPdfFile(Panel, Name);
        return true;
    }
    QPrinter Printer(QPrinter::HighResolution);
    QPrintDialog Dialog(&Printer, Parent);
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    PrintChart(Panel, Printer);
    return true;
}

} // namespace vorn
