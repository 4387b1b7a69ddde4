// Handing a chart or a tree diagram to a file, the clipboard or a printer: the picture the
// panel paints at its own size, and for the chart its settings as property text.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

namespace vorn {

class TCustomVornPanel;

// Saves Panel by the file's type: .png, .jpg/.jpeg, .bmp (the picture), .svg (an SVG drawing of
// its shapes and text), .pdf (a page laid out as printed, inside 10 mm margins, as vectors),
// .vgc/.txt (the panel's settings as property text). The file is replaced only once the whole of it
// is written. An unknown type or a failed write raises an Exception naming the file; nothing is
// left half written.
void SaveChartToFile(TCustomVornPanel& Panel, const QString& FileName);
// The file dialog's filter list for the types SaveChartToFile knows.
QString ChartFileFilters();

// The save and print dialogs start in the folder last chosen in either of them: FileName in
// that folder (FileName alone before any choice), and the folder of a chosen file remembered.
QString ChartDialogPath(const QString& FileName);
void RememberChartDialogFolder(const QString& ChosenFile);

// Puts the picture of Panel, at the panel's size, on the clipboard.
void CopyChartToClipboard(TCustomVornPanel& Panel);

// Where the panel goes on a page of PageRect: inside its print margins, as large as fits,
// keeping the panel's proportions, centred across and at the top.
QRect PrintRect(const TCustomVornPanel& Panel, const QRect& PageRect);
// Paints Panel on one page through Painter (a printer's or a PDF writer's).
void PaintPage(TCustomVornPanel& Panel, QPainter& Painter, const QRect& PageRect);
// Prints Panel on one page of Printer (which may print to a PDF file); raises an Exception
// when the printer cannot be started.
void PrintChart(TCustomVornPanel& Panel, QPrinter& Printer);
// Prints Panel on one page of a PDF file laid out as the default printer's page, as shapes and
// text (an OpenGL picture as the picture); the file is replaced only once the whole of it is
// written, and a failure raises an Exception with the system's reason, the old file left as
// it was.
void PrintChartToPdfFile(TCustomVornPanel& Panel, const QString& FileName);
// The toolbar's print: Qt's print dialog; where no printer is installed, a PDF file chosen in a
// file dialog. Answers whether something was printed.
bool PrintChartDialog(QWidget* Parent, TCustomVornPanel& Panel);

} // namespace vorn
