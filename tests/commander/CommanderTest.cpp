// The chart toolbar: the drags of its modes, the 3D switch, and its copy, save and print.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolButton>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chart/chart/VornChart.h"
#include "chart/panel/VornView3D.h"
#include "chart/series/VornSeries.h"
#include "chart/widgets/VornCommander.h"
#include "chart/widgets/VornExport.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/VornControls.h"

namespace vorn {
namespace {

// Drives a toolbar bound to a small chart and checks the chart, the clipboard and the files that
// come out. Each test starts from the fixture's 320 by 200 chart with one series, already bound to
// the toolbar; some bind a chart of their own instead. Mouse events go to the chart, whose
// settings then show what the toolbar's mode made of them. Saved files are read back with Qt or
// searched as bytes. The two tests that change process limits or the user do so in a child
// process.
class Commander : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy, save and print tests count on this size, both for the picture and for its
        // proportions.
        Chart.SetBounds(320, 200);
        Chart.AddSeries(&Series);
        Series.AddPoint(1, 2);
        Series.AddPoint(3, 5);
        Bar.SetPanel(&Chart);
        // Messages of failed handlers are collected instead of shown in a box.
        Previous = SetExceptionReporter(
            [this](QWidget*, const QString& Message) { Shown.push_back(Message); });
    }
    // The reporter set above captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { SetExceptionReporter(Previous); }

    // Presses, moves in two steps and releases, so a mode has to add up partial moves correctly
    // and not just see the end point.
    void Drag(int X0, int Y0, int X1, int Y1)
    {
        Chart.MouseDown(mbLeft, {}, X0, Y0);
        Chart.MouseMove({}, (X0 + X1) / 2, (Y0 + Y1) / 2);
        Chart.MouseMove({}, X1, Y1);
        Chart.MouseUp(mbLeft, {}, X1, Y1);
    }

    // Members are destroyed in reverse order, so the toolbar goes first, then the series, and the
    // chart they are attached to goes last.
    TChart Chart{nullptr};
    TPointSeries Series{nullptr};
    TVornCommander Bar;
    TExceptionReporter Previous;
    std::vector<QString> Shown;
};

TEST_F(Commander, AModeTextWithoutRoomEndsInAnEllipsis)
{
    Bar.SetMode(tcmDepth);
    Bar.resize(Bar.sizeHint().width(), Bar.sizeHint().height());
    Bar.show();
    // Lets the pending show and resize events run, since the shown text depends on the width the
    // label really gets.
    QApplication::processEvents();
    const QString full = TVornCommander::ModeText(tcmDepth);
    const QString shown = Bar.ShownModeText();
    EXPECT_LT(shown.size(), full.size());
    // With no room even for the ellipsis, an empty text is accepted too.
    EXPECT_TRUE(shown.isEmpty() || shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(Bar.Label()->toolTip(), full);
    // Widened, the whole text shows.
    Bar.resize(Bar.sizeHint().width() + Bar.fontMetrics().horizontalAdvance(full) + 40,
               Bar.height());
    QApplication::processEvents();
    EXPECT_EQ(Bar.ShownModeText(), full);
}

TEST_F(Commander, EachModesDragChangesItsSetting)
{
    // The state expected after one and the same drag. Rotation 345 + 30 = 375 wraps to 15, and
    // elevation 345 - 20 gives 325. Zoom grows by the 20 pixels upwards to 120, and depth by the
    // 30 to the right, 15 + 30 = 45. Rotating also turns the orthogonal view off.
    struct {
        TCommanderMode Mode;
        double Rotation, Elevation, HorizOffset, VertOffset, Zoom;
        int Percent;
        bool Orthogonal;
    } Cases[] = {
        // Dragged 30 right and 20 up from the defaults 345, 345, 0, 0, 100, 15, orthogonal.
        {tcmNormal, 345, 345, 0, 0, 100, 15, true},  {tcmRotate, 15, 325, 0, 0, 100, 15, false},
        {tcmMove, 345, 345, 30, -20, 100, 15, true}, {tcmZoom, 345, 345, 0, 0, 120, 15, true},
        {tcmDepth, 345, 345, 0, 0, 100, 45, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Mode);
        // A new chart for each mode, so that every row starts from the defaults and not from the
        // drag before it.
        TChart Fresh(nullptr);
        Fresh.SetBounds(320, 200);
        Bar.SetPanel(&Fresh);
        Bar.ModeButton(C.Mode)->click();
        EXPECT_EQ(Bar.Mode(), C.Mode);
        EXPECT_TRUE(Bar.ModeButton(C.Mode)->isChecked());
        EXPECT_EQ(Bar.Label()->text(), TVornCommander::ModeText(C.Mode));
        EXPECT_EQ(Bar.Label()->toolTip(), TVornCommander::ModeText(C.Mode));
        // The two moves are (10, -5) and (20, -15), which together make the 30 right and 20 up of
        // the table.
        Fresh.MouseDown(mbLeft, {}, 100, 100);
        Fresh.MouseMove({}, 110, 95);
        Fresh.MouseMove({}, 130, 80);
        Fresh.MouseUp(mbLeft, {}, 130, 80);
        const TView3DOptions& V = Fresh.View3DOptions();
        EXPECT_DOUBLE_EQ(V.RotationFloat(), C.Rotation);
        EXPECT_DOUBLE_EQ(V.ElevationFloat(), C.Elevation);
        EXPECT_DOUBLE_EQ(V.HorizOffsetFloat(), C.HorizOffset);
        EXPECT_DOUBLE_EQ(V.VertOffsetFloat(), C.VertOffset);
        EXPECT_DOUBLE_EQ(V.ZoomFloat(), C.Zoom);
        EXPECT_EQ(Fresh.Chart3DPercent(), C.Percent);
        EXPECT_EQ(V.Orthogonal(), C.Orthogonal);
        // After the button is up, moving the mouse changes nothing more.
        Fresh.MouseMove({}, 200, 10);
        EXPECT_DOUBLE_EQ(V.HorizOffsetFloat(), C.HorizOffset);
        // Unbinds while the chart still lives, as it is destroyed at the end of this pass.
        Bar.SetPanel(nullptr);
    }
}

TEST_F(Commander, DragsStayWithinTheirRanges)
{
    Bar.SetMode(tcmDepth);
    // 290 pixels to the right would take the depth from 15 to 305; it stops at 100.
    Drag(10, 10, 300, 10);
    EXPECT_EQ(Chart.Chart3DPercent(), 100);
    // Back by 300 from 100 would be far below zero; the depth stops at 1, not 0.
    Drag(300, 10, 0, 10);
    EXPECT_EQ(Chart.Chart3DPercent(), 1);
    Bar.SetMode(tcmZoom);
    // Dragging down 180 would take the zoom from 100 to -80, and it too stops at 1.
    Drag(10, 10, 10, 190);
    EXPECT_DOUBLE_EQ(Chart.View3DOptions().ZoomFloat(), 1);
    Bar.SetMode(tcmRotate);
    // Rotation wraps where the others stop: 345 - 400 = -55, which is 305 after adding 360.
    Drag(10, 10, 10 - 400, 10);
    EXPECT_DOUBLE_EQ(Chart.View3DOptions().RotationFloat(), 305);
    EXPECT_TRUE(Shown.empty());
}

TEST_F(Commander, ThreeDSwitchFollowsTheChartAndSetsIt)
{
    int Heard = 0;
    TChart Other(nullptr);
    // Set before the toolbar is bound, so binding has to keep this listener working next to the
    // toolbar's own.
    Other.OnViewChanged = [&] { ++Heard; };
    Bar.SetPanel(&Other);
    EXPECT_TRUE(Bar.Button3D()->isChecked());
    Other.SetView3D(false);
    EXPECT_FALSE(Bar.Button3D()->isChecked());
    EXPECT_EQ(Heard, 1); // the chart's own listener still hears it
    Bar.Button3D()->click();
    EXPECT_TRUE(Other.View3D());
    EXPECT_TRUE(Bar.Button3D()->isChecked());
    // Unbound, the chart's listener is the one it had.
    Bar.SetPanel(nullptr);
    Other.SetView3D(false);
    // The three are the first switch, the click and the switch after unbinding, so each change was
    // heard exactly once.
    EXPECT_EQ(Heard, 3);
    EXPECT_FALSE(Bar.Button3D()->isEnabled());
}

TEST_F(Commander, AChartDestroyedFirstUnbindsTheToolbar)
{
    // Held by pointer so that the chart can be destroyed while the toolbar is still bound to it.
    auto Gone = std::make_unique<TChart>(nullptr);
    Bar.SetPanel(Gone.get());
    Gone.reset();
    EXPECT_EQ(Bar.Panel(), nullptr);
    Bar.ButtonCopy()->click(); // nothing to copy, nothing happens
    EXPECT_TRUE(Shown.empty());
}

TEST_F(Commander, CopyPutsThePictureOfTheChartOnTheClipboard)
{
    // An image left from earlier could otherwise pass for the copied one.
    QGuiApplication::clipboard()->clear();
    Bar.ButtonCopy()->click();
    const QImage Copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(Copied.size(), QSize(320, 200));
    EXPECT_EQ(Copied.pixel(5, 5), Chart.Render(320, 200).pixel(5, 5));
}

TEST_F(Commander, SavesByTheFilesType)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // The upper-case ending shows that the type is chosen without regard to case.
    for (const char* Name : {"c.png", "c.JPG", "c.jpeg", "c.bmp"}) {
        SCOPED_TRACE(Name);
        const QString File = Dir.filePath(Name);
        Bar.SaveToFile(File);
        // A file that is missing or can't be decoded loads as a null image of size 0 by 0, so this
        // checks the format as well as the size.
        EXPECT_EQ(QImage(File).size(), QSize(320, 200));
    }
    Bar.SaveToFile(Dir.filePath("c.svg"));
    QSvgRenderer Svg(Dir.filePath("c.svg"));
    EXPECT_TRUE(Svg.isValid());
    EXPECT_EQ(Svg.viewBox(), QRect(0, 0, 320, 200));

    Bar.SaveToFile(Dir.filePath("c.pdf"));
    QFile Pdf(Dir.filePath("c.pdf"));
    ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Pdf.readAll();
    EXPECT_TRUE(Bytes.startsWith("%PDF"));
    // The line end after the word keeps the page tree's "/Type /Pages" out of the count.
    EXPECT_EQ(Bytes.count("/Type /Page\n") + Bytes.count("/Type /Page\r"), 1);

    // The settings as property text, which reads back into another chart.
    Chart.SetView3D(false);
    // Both settings now differ from the defaults, 3D on and 15 percent, so the other chart can
    // have them just from the file.
    Chart.SetChart3DPercent(42);
    Bar.SaveToFile(Dir.filePath("c.vgc"));
    QFile Text(Dir.filePath("c.vgc"));
    ASSERT_TRUE(Text.open(QIODevice::ReadOnly));
    TChart Copy(nullptr);
    ReadProperties(Copy, Text.readAll().toStdString());
    EXPECT_FALSE(Copy.View3D());
    EXPECT_EQ(Copy.Chart3DPercent(), 42);
}

TEST_F(Commander, BadFileNamesRaiseAndLeaveOldFilesAlone)
{
    QTemporaryDir Dir;
    const QString Unknown = Dir.filePath("c.xyz");
    // Caught by hand because the message must name the file, which EXPECT_THROW can't check.
    try {
        Bar.SaveToFile(Unknown);
        FAIL() << "saved an unknown type";
    } catch (const Exception& E) {
        EXPECT_NE(std::string(E.what()).find("c.xyz"), std::string::npos) << E.what();
    }
    EXPECT_FALSE(QFile::exists(Unknown));
    EXPECT_THROW(Bar.SaveToFile(Dir.filePath("missing/c.png")), Exception);

    // A refused save touches no file of that name.
    const QString Kept = Dir.filePath("kept.svgz");
    {
        // The inner block closes the file, so its bytes are on disk before the save is tried.
        QFile F(Kept);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old");
    }
    EXPECT_THROW(Bar.SaveToFile(Kept), Exception);
    QFile F(Kept);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("old"));
}

// Every type written over an old file under a file size limit below the new file's size: the
// save fails with the system's reason and the old file stays byte for byte, with no
// temporary file left beside it.
TEST_F(Commander, AFailedWriteLeavesTheOldFileAsItWas)
{
    // In this style the child process starts the test program anew and runs this test up to the
    // EXPECT_EXIT, so the code before it runs there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this] {
        QTemporaryDir Dir;
        const QByteArray Old(4000, 'o');
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with an error instead, which the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Just the soft limit is 40 bytes; the hard one stays unlimited so that the soft one can
        // be raised again.
        const rlimit Limit{40, RLIM_INFINITY};
        bool Good = true;
        for (const char* Name :
             {"c.png", "c.jpg", "c.bmp", "c.svg", "c.pdf", "c.vgc", "printed.pdf"}) {
            const QString File = Dir.filePath(Name);
            QFile F(File);
            // The old content is written while no limit holds, as its 4000 bytes would not fit
            // either. Exit code 3 marks a failed preparation.
            if (!F.open(QIODevice::WriteOnly) || F.write(Old) != Old.size())
                std::_Exit(3);
            F.close();
            rlimit Unlimited{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &Limit);
            std::string Message;
            try {
                // The print without a printer writes a PDF file too.
                if (std::string(Name) == "printed.pdf")
                    PrintChartToPdfFile(Chart, File);
                else
                    Bar.SaveToFile(File);
            } catch (const Exception& E) {
                // Stays empty when the save raises nothing, and the check of the message below
                // then fails.
                Message = E.Message();
            }
            // Lifted on both paths, after a failure or not, because the next pass writes another
            // 4000 bytes.
            setrlimit(RLIMIT_FSIZE, &Unlimited);
            QFile Back(File);
            Back.open(QIODevice::ReadOnly);
            const bool Kept = Back.readAll() == Old;
            const bool Said = Message.find("File too large") != std::string::npos &&
                              Message.find(Name) != std::string::npos;
            if (!Kept || !Said) {
                std::fprintf(stderr, "%s: %s%s\n", Name, Kept ? "" : "old file lost; ",
                             Message.c_str());
                Good = false;
            }
        }
        // One old file for each of the seven names; a temporary file left behind would be the
        // eighth.
        if (QDir(Dir.path()).entryList(QDir::Files).size() != 7) {
            std::fprintf(stderr, "%s\n",
                         QDir(Dir.path()).entryList(QDir::Files).join(' ').toUtf8().constData());
            Good = false;
        }
        std::fprintf(stderr, Good ? "all kept\n" : "failed\n");
        // _Exit runs no destructors, so the folder has to be removed by hand.
        Dir.remove();
        std::_Exit(Good ? 0 : 1);
    };
    // Settings text longer than the limit.
    Chart.SetView3D(false);
    Chart.SetChart3DPercent(42);
    // Were the text 40 bytes or shorter, the c.vgc save would fit under the limit and succeed.
    ASSERT_GT(WriteProperties(Chart).size(), 40u);
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "all kept");
}

TEST_F(Commander, AReadOnlyFolderRefusesTheSaveAndKeepsTheOldFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The superuser writes into any folder: the save then runs as nobody, who owns the folder.
    auto run = [this] {
        QTemporaryDir Dir;
        const QString File = Dir.filePath("c.png");
        QFile F(File);
        if (!F.open(QIODevice::WriteOnly) || F.write("old") != 3)
            std::_Exit(3);
        F.close();
        const QByteArray Path = QFile::encodeName(Dir.path());
        // The order matters: the owner is changed while the process is still the superuser, and
        // the group is given up before the user, since after setuid the right to change it is
        // gone.
        if (geteuid() == 0 && (chown(Path.constData(), 65534, 65534) != 0 ||
                               chown(QFile::encodeName(File).constData(), 65534, 65534) != 0 ||
                               setgid(65534) != 0 || setuid(65534) != 0))
            std::_Exit(3);
        // Without write permission on the folder no file can be created, renamed or removed in it,
        // though the old file itself can still be read.
        chmod(Path.constData(), 0555);
        // A save that goes through leaves this word, which the pattern below doesn't match.
        std::string Message = "saved";
        try {
            Bar.SaveToFile(File);
        } catch (const Exception& E) {
            Message = E.Message();
        }
        // Write permission has to return before Dir.remove can delete the file inside.
        chmod(Path.constData(), 0755);
        QFile Back(File);
        const bool Kept = Back.open(QIODevice::ReadOnly) && Back.readAll() == "old";
        std::fprintf(stderr, "%s%s\n", Kept ? "" : "old file lost: ", Message.c_str());
        Dir.remove();
        // The exit code tells just whether the old file survived; the refusal itself is checked by
        // the message on stderr.
        std::_Exit(Kept ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "Cannot write .*c.png.: Permission denied");
}

TEST_F(Commander, PrintsOnePageToPdfInsideTheMargins)
{
    QTemporaryDir Dir;
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(Dir.filePath("p.pdf"));
    PrintChart(Chart, Printer);
    QFile Pdf(Dir.filePath("p.pdf"));
    ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Pdf.readAll();
    EXPECT_TRUE(Bytes.startsWith("%PDF"));
    EXPECT_EQ(Bytes.count("/Type /Page\n") + Bytes.count("/Type /Page\r"), 1);

    // 320 × 200 on a page of 1000 × 800: as wide as the margins allow, in proportion.
    struct {
        TRect Margins;
        QRect Expected;
    } Cases[] = {{{0, 0, 0, 0}, QRect(0, 0, 1000, 625)},
                 {{10, 10, 10, 10}, QRect(100, 80, 800, 500)},
                 {{0, 0, 0, 50}, QRect(180, 0, 640, 400)}, // limited by the height
                 {{15, 15, 15, 15}, QRect(150, 120, 700, 437)}};
    for (const auto& C : Cases) {
        Chart.SetPrintMargins(C.Margins);
        EXPECT_EQ(PrintRect(Chart, QRect(0, 0, 1000, 800)), C.Expected);
    }
}

TEST_F(Commander, PrintsToAPdfFileAsOnTheDefaultPage)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("p.pdf");
    PrintChartToPdfFile(Chart, File);
    QFile Pdf(File);
    ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Pdf.readAll();
    EXPECT_TRUE(Bytes.startsWith("%PDF"));
    EXPECT_EQ(Bytes.count("/Type /Page\n") + Bytes.count("/Type /Page\r"),
              1); // A drawing, not a picture.
    EXPECT_EQ(Bytes.count("/Subtype /Image"), 0);
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// The share of pixels of A and B (same size) that differ by more than a quarter in a channel.
double DifferentShare(const QImage& A, const QImage& B)
{
    // One common format, so that the channels compare alike whatever the images came in.
    const QImage a = A.convertToFormat(QImage::Format_RGB32);
    const QImage b = B.convertToFormat(QImage::Format_RGB32);
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts once, however many of its channels differ. The tolerance of 64 lets
            // small differences of smoothing pass.
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                std::abs(qBlue(p) - qBlue(q)) > 64)
                ++different;
        }
    return double(different) / (a.width() * a.height());
}

TEST_F(Commander, SvgAndPdfAreDrawingsWithText)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    Chart.Title().SetText("Drawn as text");
    Chart.BottomAxis().SetTitle("Sepal length (cm)");
    Bar.SaveToFile(Dir.filePath("c.svg"));
    QFile SvgFile(Dir.filePath("c.svg"));
    ASSERT_TRUE(SvgFile.open(QIODevice::ReadOnly));
    const QByteArray Svg = SvgFile.readAll();
    EXPECT_EQ(Svg.count("<image"), 0);
    // Found as plain characters, so the text was written as text and not as outlines.
    EXPECT_TRUE(Svg.contains("Drawn as text"));
    EXPECT_TRUE(Svg.contains("Sepal length (cm)"));
    // Rendered back, the drawing is the picture, up to the edges of smoothed shapes.
    QImage Back(320, 200, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the drawing need not cover all of them.
    Back.fill(Qt::white);
    {
        QPainter P(&Back);
        QSvgRenderer(Svg).render(&P);
    }
    // Two percent of the 64000 pixels allows fewer than 1280 to differ.
    EXPECT_LT(DifferentShare(Back, Chart.Render(320, 200)), 0.02);

    Bar.SaveToFile(Dir.filePath("c.pdf"));
    QFile PdfFile(Dir.filePath("c.pdf"));
    ASSERT_TRUE(PdfFile.open(QIODevice::ReadOnly));
    const QByteArray Pdf = PdfFile.readAll();
    EXPECT_EQ(Pdf.count("/Subtype /Image"), 0);
    // A font in the file shows that the text is kept as text here too.
    EXPECT_GT(Pdf.count("/Font"), 0);
}

TEST_F(Commander, TransparentShapesStayTransparentInTheSvg)
{
    // Over the white wall, a red square at 75 percent transparency.
    Chart.OnAfterDraw = [](TCustomAxisPanel* Sender) {
        TCanvas3D& C = Sender->Canvas();
        C.Pen().SetStyle(psClear);
        C.Brush().SetStyle(bsSolid);
        C.Brush().SetColor(clRed);
        const TPoint Square[4] = {{100, 60}, {200, 60}, {200, 140}, {100, 140}};
        // What is drawn from here to EndTransparency is blended as a whole; the state returned
        // here is moved back in to finish it.
        auto Blend = C.BeginTransparency(TRect{100, 60, 200, 140}, 75);
        C.PolygonZ(Square, 3, 0);
        C.EndTransparency(std::move(Blend));
    };
    // The chart's own picture, taken at a point inside the square, is the measure for the file.
    const QRgb Drawn = Chart.Render(320, 200).pixel(150, 100);
    QTemporaryDir Dir;
    Bar.SaveToFile(Dir.filePath("t.svg"));
    QImage Back(320, 200, QImage::Format_RGB32);
    Back.fill(Qt::white);
    {
        QPainter P(&Back);
        QSvgRenderer(Dir.filePath("t.svg")).render(&P);
    }
    const QRgb Shown = Back.pixel(150, 100);
    // Red is 255 in both white and pure red, so it is green that tells: about 191 at 75 percent
    // transparency, but 0 if the square were opaque.
    EXPECT_EQ(qRed(Shown), 255);
    EXPECT_GT(qGreen(Shown), 150); // light red, not red
    EXPECT_NEAR(qGreen(Shown), qGreen(Drawn), 3);
    Chart.OnAfterDraw = nullptr;
}

TEST_F(Commander, DialogsStartInTheLastChosenFolder)
{
    QTemporaryDir Dir;
    // Takes the path of a chosen file and keeps its folder; the name picked.png plays no part in
    // the next path.
    RememberChartDialogFolder(Dir.filePath("picked.png"));
    EXPECT_EQ(ChartDialogPath("chart.pdf"), QDir(Dir.path()).filePath("chart.pdf"));
    // The folder sub is never created, so the path is built without asking whether it exists.
    RememberChartDialogFolder(Dir.filePath("sub/other.svg"));
    EXPECT_EQ(ChartDialogPath("chart.png"), QDir(Dir.path()).filePath("sub/chart.png"));
}

} // namespace
} // namespace vorn
