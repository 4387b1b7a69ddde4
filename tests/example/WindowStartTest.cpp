// The window as it opens, its stored settings and its data sets.
#include <QLabel>
#include <QStyle>

#include <map>
#include <tuple>

#include "chart/canvas/VornCanvas.h"
#include "chart/panel/VornRender.h"
#include "chart/panel/VornView3D.h"
#include "data/VornDataSets.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "platform/widgets/VornEditCheck.h"
#include "tests/example/WindowFixture.h"

namespace vorn::test {
namespace {

// Checks the example window against literal expected values, first as it opens and then after
// choosing data sets, editing the point count and pressing Randomize. The tests act through the
// window's own controls and read the outcome back from the two point series, the tree, the
// clustering tool and the collected messages. Series1 holds the 2D points in ascending X and
// Series2 the 3D points in load order, so index-based checks go to Series2, while Series1 is
// searched, sorted alike or compared by totals, as ColorCounts does. The count edit and BRandom
// are enabled only under data set 5, so tests that press BRandom choose that set first.
std::map<TColor, int> ColorCounts(const TChartSeries& S)
{
    // A colour seen for the first time starts at 0 through operator[], so the counts add up to
    // PointCount and an empty series gives an empty map.
    std::map<TColor, int> counts;
    for (int i = 0; i < S.PointCount(); ++i)
        ++counts[S.StoredColor(i)];
    return counts;
}

// Controls are found by their object names, so renaming one breaks this test even if the window
// looks the same. The captions are compared with their "&" shortcut marks included.
TEST_F(WindowTest, OpensWithTheStoredLayout)
{
    EXPECT_EQ(Form->windowTitle(), "Vorngraph Clustering Example");
    EXPECT_EQ(Form->size(), QSize(795, 567));

    // BRandom starts disabled because the window opens on an iris set; the data set test below
    // sees it enabled once "Random" is chosen.
    struct Caption {
        const char* Name;
        const char* Text;
        bool Enabled;
    } buttons[] = {{"BRandom", "&Randomize", false},
                   {"Button4", "&Execute !", true},
                   {"Button1", "&Options...", true}};
    for (const Caption& c : buttons) {
        EXPECT_EQ(Control<QPushButton>(c.Name)->text(), c.Text);
        EXPECT_EQ(Control<QPushButton>(c.Name)->isEnabled(), c.Enabled) << c.Name;
    }
    struct Box {
        const char* Name;
        const char* Text;
        bool Checked;
    } boxes[] = {{"CB3D", "&3D", false},
                 {"CheckBox2", "Open&GL", false},
                 {"CBViewClusters", "&Cluster bounds", true},
                 {"CBCentroid", "Centroi&ds", false},
                 {"CBCenters", "Ce&nters", false},
                 {"CBColorize", "Colori&ze points", true}};
    for (const Box& b : boxes) {
        EXPECT_EQ(Control<QCheckBox>(b.Name)->text(), b.Text);
        EXPECT_EQ(Control<QCheckBox>(b.Name)->isChecked(), b.Checked) << b.Name;
    }
    auto* points = Control<QLabel>("LRandom");
    EXPECT_EQ(points->text(), "&Points:");
    // The buddy is what makes the label's Alt+P shortcut move the focus into the count edit.
    EXPECT_EQ(points->buddy(), Control<QLineEdit>("ERandom"));
    EXPECT_FALSE(points->isEnabled());
    EXPECT_EQ(Control<QLineEdit>("ERandom")->text(), "400");
    EXPECT_FALSE(Control<QLineEdit>("ERandom")->isEnabled());

    auto* data = Control<QComboBox>("CBData");
    EXPECT_FALSE(data->isEditable());
    // The positions matter as much as the texts: other tests choose sets by index, 0 for the first
    // iris view and 5 for "Random".
    ASSERT_EQ(data->count(), 6);
    EXPECT_EQ(data->currentText(), "Iris Flowers 1");
    EXPECT_EQ(data->itemText(5), "Random");
    auto* method = Control<QListWidget>("LBMethod");
    // This has to be an ASSERT: item(2) returns null for a shorter list, and the next line
    // dereferences it.
    ASSERT_EQ(method->count(), 3);
    EXPECT_EQ(method->item(2)->text(), "Quality Threshold (QT)");
    EXPECT_EQ(method->currentRow(), 0);

    EXPECT_TRUE(Status().isEmpty());
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(TreeHost()->width(), 261);
    EXPECT_EQ(Control<QWidget>("Panel1")->height(), 121);
    EXPECT_EQ(Control<QWidget>("VornCommander1")->height(), 33);
}

// Covers the components behind the controls: chart, series, tree, OpenGL settings and clustering
// tool. The values are literals, so a changed default in one of them shows up here.
TEST_F(WindowTest, ComponentsTakeTheirStoredSettingsAndTheStartUpSteps)
{
    TChart& chart = *Form->Chart1;
    EXPECT_EQ(chart.Title().Text(), "Clustering");
    EXPECT_FALSE(chart.Legend().Visible());
    EXPECT_FALSE(chart.View3D());
    EXPECT_FALSE(chart.View3DOptions().Orthogonal());
    EXPECT_EQ(chart.View3DOptions().ZoomFloat(), 70);
    EXPECT_EQ(chart.View3DOptions().Perspective(), 90);
    EXPECT_EQ(chart.Chart3DPercent(), 100);
    EXPECT_TRUE(chart.LeftWall().AutoHide());
    EXPECT_TRUE(chart.RightWall().AutoHide());
    EXPECT_TRUE(chart.RightWall().Visible());
    EXPECT_TRUE(chart.DepthAxis().Visible());
    EXPECT_EQ(chart.ColorPaletteIndex(), 4);
    EXPECT_EQ(chart.PaletteColor(1), TColor(0x0000FF));
    EXPECT_EQ(chart.BottomAxis().LabelStyle(), talValue);
    EXPECT_EQ(chart.Panning().MouseWheel(), pmwNone);
    // The smooth canvas from the start.
    EXPECT_NE(dynamic_cast<TGDIPlusCanvas*>(&chart.Canvas()), nullptr);
    EXPECT_TRUE(Form->VornGDIPlus1->Active());
    EXPECT_EQ(Form->VornGDIPlus1->VornPanel(), &chart);

    ASSERT_EQ(chart.SeriesCount(), 2);
    TPointSeries& s1 = *Form->Series1;
    TPoint3DSeries& s2 = *Form->Series2;
    EXPECT_EQ(s1.Title(), "Series 2D");
    EXPECT_TRUE(s1.Active());
    EXPECT_EQ(s1.Pointer().HorizSize(), 3);
    EXPECT_EQ(s1.Pointer().Style(), psRectangle);
    // The two orders differ on purpose in what follows: Series1 sorts its points by X as they
    // arrive, while Series2 leaves them in load order. The iris and random tests below depend on
    // both.
    EXPECT_EQ(s1.XValues().Order(), loAscending);
    EXPECT_EQ(s1.YValues().Order(), loNone);
    EXPECT_EQ(s2.Title(), "Series 3D");
    EXPECT_FALSE(s2.Active());
    EXPECT_EQ(s2.Pointer().Depth(), 4);
    EXPECT_EQ(s2.XValues().Order(), loNone);
    EXPECT_EQ(s2.ZValues().Name(), "Z");

    TTree& tree = *Form->Tree1;
    EXPECT_FALSE(tree.Zoom().Allow());
    EXPECT_FALSE(tree.Page().UsePrinter());
    EXPECT_EQ(tree.Page().Width(), 771);
    EXPECT_EQ(tree.Page().Height(), 1058);
    EXPECT_FALSE(tree.DefaultFormat().Border().Visible());
    EXPECT_EQ(tree.AllowPanning(), pmNone);
    EXPECT_FALSE(tree.VertScrollBar().Automatic());
    // The scroll range ends at the page height checked above, 1058.
    EXPECT_EQ(tree.VertScrollBar().Max(), 1058);
    EXPECT_TRUE(tree.VertScrollBar().Visible());

    const TVornOpenGL& gl = *Form->VornOpenGL1;
    EXPECT_FALSE(gl.Active());
    EXPECT_EQ(gl.AmbientLight(), 8);
    EXPECT_TRUE(gl.Light().Visible());
    EXPECT_FALSE(gl.Light2().Visible());
    EXPECT_EQ(gl.Light1().Direction().Z(), -1);
    EXPECT_EQ(gl.Light2().SpotDegrees(), 180);
    // 0.5 has an exact binary form, so comparing with EXPECT_EQ needs no tolerance.
    EXPECT_EQ(gl.Shininess(), 0.5);

    TClusteringTool* tool = Form->ClusteringTool1;
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Name(), "ClusteringTool1");
    EXPECT_EQ(tool->Owner(), &Form->Components());
    // The tool has to be tied to this chart and to the 2D series; Series1 is the active one at the
    // start.
    EXPECT_EQ(tool->ParentChart(), &chart);
    EXPECT_EQ(tool->Series(), &s1);
    EXPECT_EQ(tool->Method(), cmKMeans);
    EXPECT_EQ(tool->CurrentRoot()->Count(), 0); // nothing run yet
}

// First memo line "5.1,3.5,1.4,0.2,Iris-setosa" under each mapping; 5 loads as 4.
TEST_F(WindowTest, IrisMappingsPutTheColumnsOnTheirAxes)
{
    // Each row is a mapping followed by the X, Y and Z expected for the first flower. Mapping 1
    // takes columns two to four, giving 3.5, 1.4, 0.2; mapping 3 starts at the fourth and wraps
    // round to 0.2, 5.1, 3.5. Mapping 4 leaves out the second column, and 7 must give the same
    // point as 4.
    const std::tuple<int, double, double, double> cases[] = {
        {0, 5.1, 3.5, 1.4}, {1, 3.5, 1.4, 0.2}, {2, 1.4, 0.2, 5.1},
        {3, 0.2, 5.1, 3.5}, {4, 5.1, 1.4, 0.2}, {7, 5.1, 1.4, 0.2}};
    for (const auto& [mapping, x, y, z] : cases) {
        Form->LoadIrisData(mapping);
        const TPoint3DSeries& s2 = *Form->Series2;
        const TPointSeries& s1 = *Form->Series1;
        ASSERT_EQ(s2.PointCount(), 150);
        ASSERT_EQ(s1.PointCount(), 150);
        // Exact comparison: the loaded number must be the same double as the literal, not merely
        // close to it.
        EXPECT_EQ(s2.XValues()[0], x) << mapping;
        EXPECT_EQ(s2.YValues()[0], y) << mapping;
        EXPECT_EQ(s2.ZValues()[0], z) << mapping;
        EXPECT_EQ(s2.PointLabel(0), "Iris-setosa");
        EXPECT_EQ(s2.StoredColor(0), clRed);
        // The last line, "5.9,3.0,5.1,1.8,Iris-virginica", stays last in the 3D series.
        EXPECT_EQ(s2.PointLabel(149), "Iris-virginica");
        EXPECT_EQ(s2.StoredColor(149), clGreen);
        // The 2D series holds the same X and Y, kept in ascending X.
        int found = -1;
        // Sorting by X moves the first flower away from index 0, so it has to be searched for. X,
        // Y and the label must match at the same index, which shows that sorting moved the three
        // together. The loop stops at the first match, and found stays -1 if there is none.
        for (int i = 0; i < 150 && found < 0; ++i)
            if (s1.XValues()[i] == x && s1.YValues()[i] == y && s1.PointLabel(i) == "Iris-setosa")
                found = i;
        EXPECT_GE(found, 0) << mapping;
        for (int i = 1; i < 150; ++i)
            ASSERT_LE(s1.XValues()[i - 1], s1.XValues()[i]);
        // 50 points of each species colour make up the 150. Counting ignores the order, so one
        // expected map serves both the sorted and the unsorted series.
        const std::map<TColor, int> species = {{clRed, 50}, {clBlue, 50}, {clGreen, 50}};
        EXPECT_EQ(ColorCounts(s1), species);
        EXPECT_EQ(ColorCounts(s2), species);
    }
}

// Goes through all mappings and flowers, where the test above looks at chosen points. Point i can
// be compared with flower i only because Series2 does not sort. The mapping's X, Y and Z are
// indices into the flower's Measures.
TEST_F(WindowTest, IrisPointsAreTheSharedFlowersInLineOrder)
{
    for (int mapping = 0; mapping < IrisMappingCount; ++mapping) {
        Form->LoadIrisData(mapping);
        const TIrisMapping m = IrisMapping(mapping);
        const TPoint3DSeries& s2 = *Form->Series2;
        ASSERT_EQ(s2.PointCount(), 150);
        for (int i = 0; i < 150; ++i) {
            const TIrisFlower& f = IrisFlowers()[i];
            ASSERT_EQ(s2.XValues()[i], f.Measures[m.X]) << mapping << " " << i;
            ASSERT_EQ(s2.YValues()[i], f.Measures[m.Y]) << mapping << " " << i;
            ASSERT_EQ(s2.ZValues()[i], f.Measures[m.Z]) << mapping << " " << i;
            ASSERT_EQ(s2.PointLabel(i), f.Species) << i;
        }
    }
}

TEST_F(WindowTest, IrisDataReadsWithADotUnderACommaLocale)
{
    const TDecimalSeparatorScope comma(',');
    Form->LoadIrisData(0);
    EXPECT_EQ(Form->Series2->XValues()[0], 5.1);
    // The load must leave the separator as it found it, whatever it does to read "5.1" with a dot.
    EXPECT_EQ(DecimalSeparator(), ',');
}

TEST_F(WindowTest, DataSetChoiceClearsTheClustersAndLoads)
{
    Execute();
    // Without a filled tree here, the checks for an empty one below would pass even if nothing had
    // been cleared.
    ASSERT_FALSE(Form->Tree1->Shapes().empty());
    const QString status = Status();

    PickDataSet(2); // "Iris Flowers 3": petal length, petal width, sepal length
    EXPECT_TRUE(Form->Tree1->Shapes().empty());
    EXPECT_EQ(Form->ClusteringTool1->CurrentRoot()->Count(), 0);
    EXPECT_EQ(Form->Series2->XValues()[0], 1.4);
    EXPECT_EQ(Form->Series2->ZValues()[0], 5.1);
    // Choosing a data set clears the clusters but leaves the status text of the last run in place.
    EXPECT_EQ(Status(), status);
    EXPECT_FALSE(Control<QPushButton>("BRandom")->isEnabled());

    PickDataSet(5); // "Random"
    EXPECT_TRUE(Control<QLabel>("LRandom")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>("ERandom")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("BRandom")->isEnabled());
    // 400 is the count the edit holds when the window opens.
    EXPECT_EQ(Form->Series1->PointCount(), 400);
    EXPECT_EQ(Form->Series2->PointCount(), 400);
    for (int i = 0; i < 400; ++i) {
        const double x = Form->Series2->XValues()[i];
        // The upper bound is the largest draw, 999, times 0.005, which is 4.995.
        ASSERT_TRUE(x >= 0 && x <= 4.995) << x;
        // Random points belong to no species, so the iris colours must not survive the change of
        // set.
        ASSERT_EQ(Form->Series2->StoredColor(i), clDefault);
        // At i = 0 the point is compared with itself, which avoids index -1; from 1 on each X is
        // compared with the one before.
        ASSERT_LE(Form->Series1->XValues()[i > 0 ? i - 1 : 0], Form->Series1->XValues()[i]);
    }

    // Going back to an iris set must disable the three controls again and replace the 400 points,
    // not add to them.
    PickDataSet(0);
    EXPECT_FALSE(Control<QLabel>("LRandom")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>("ERandom")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("BRandom")->isEnabled());
    EXPECT_EQ(Form->Series1->PointCount(), 150);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(WindowTest, RandomPointsTakeThePlacesOfTheirDrawingOrder)
{
    PickDataSet(5);
    // A fixed seed lets the test repeat the very draws the window makes. Nothing that draws a
    // random number may come between this line and the click.
    RandSeed(20261220);
    Control<QLineEdit>("ERandom")->setText("500");
    Click("BRandom");
    // The same draws added one by one: the 2D cloud first, then the 3D one.
    RandSeed(20261220);
    TPointSeries flat(nullptr);
    // Needs the same order as Series1. 500 draws from 1000 possible values almost surely repeat
    // some X, and adding the points in the same sequence puts such ties in the same places, which
    // the Y comparison below confirms.
    flat.XValues().SetOrder(loAscending);
    for (int i = 0; i < 500; ++i) {
        // X and Y are drawn in separate statements so that X surely comes first. The product is
        // formed in long double and then rounded to double, because the comparison below is exact.
        const double x = static_cast<double>(static_cast<long double>(Random(1000)) * 0.005L);
        const double y = static_cast<double>(static_cast<long double>(Random(1000)) * 0.005L);
        flat.AddPoint(x, y);
    }
    // A braced list is evaluated from left to right, so these are draws 1001 to 1003: X, Y and Z
    // of the first 3D point, after the 1000 draws of the 2D cloud.
    const double z0[3] = {Random(1000) * 0.005, Random(1000) * 0.005, Random(1000) * 0.005};
    const TPointSeries& s1 = *Form->Series1;
    ASSERT_EQ(s1.PointCount(), 500);
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(s1.XValues()[i], flat.XValues()[i]) << i;
        ASSERT_EQ(s1.YValues()[i], flat.YValues()[i]) << i;
    }
    // These expected values were multiplied in plain double, which may differ in the last bits,
    // hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(Form->Series2->XValues()[0], z0[0]);
    EXPECT_DOUBLE_EQ(Form->Series2->YValues()[0], z0[1]);
    EXPECT_DOUBLE_EQ(Form->Series2->ZValues()[0], z0[2]);
}

// Random loads of a count: the points each series gets and the message shown. A refused count
// loads nothing: the points and the clusters stay.
TEST_F(WindowTest, RandomCountsThatAreNoneOrNotANumber)
{
    PickDataSet(5);
    // A null Message means that none may appear. "-5" is a valid number and loads an empty set as
    // "0" does, while "2000000000" can be read as an integer but is refused for its size.
    const struct {
        const char* Text;
        int Points; // -1: the points before stay
        const char* Message;
    } cases[] = {
        {"0", 0, nullptr},
        {"-5", 0, nullptr},
        {"25", 25, nullptr},
        {"abc", -1, "'abc' is not a valid integer value"},
        {"2000000000", -1, "Out of memory"},
        {"", -1, "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        Messages.clear();
        // Each case starts from 30 points and a filled tree, so that both a load and a refusal
        // leave a visible difference. No case loads 30 itself.
        Control<QLineEdit>("ERandom")->setText("30");
        Click("BRandom");
        Execute();
        ASSERT_FALSE(Form->Tree1->Shapes().empty());
        // The count alone could not tell the old 30 points from 30 new ones, so the first X is
        // kept as well.
        const double firstX = Form->Series1->XValues()[0];
        Control<QLineEdit>("ERandom")->setText(c.Text);
        // Painting here means that the repaint found pending after a load was asked for by that
        // load.
        ChartImage();
        Click("BRandom");
        const int points = c.Points < 0 ? 30 : c.Points;
        EXPECT_EQ(Form->Series1->PointCount(), points) << c.Text;
        EXPECT_EQ(Form->Series2->PointCount(), points) << c.Text;
        EXPECT_EQ(Messages, c.Message ? QStringList{c.Message} : QStringList{}) << c.Text;
        // The batch bracket is closed.
        EXPECT_EQ(Form->Series1->BatchLevel(), 0);
        // A level left above 0 would mean that a load, or one that was refused, had begun a batch
        // without ending it.
        EXPECT_EQ(Form->Series2->BatchLevel(), 0);
        if (c.Points < 0) {
            EXPECT_EQ(Form->Series1->XValues()[0], firstX) << c.Text;
            EXPECT_FALSE(Form->Tree1->Shapes().empty()) << c.Text;
            EXPECT_GT(Form->ClusteringTool1->CurrentRoot()->Count(), 0) << c.Text;
            // The edit is marked while its text is refused.
            EXPECT_EQ(EditError(Control<QLineEdit>("ERandom")), c.Message) << c.Text;
        } else {
            EXPECT_TRUE(Form->Chart1->NeedsRepaint()) << c.Text;
            EXPECT_TRUE(Form->Tree1->Shapes().empty());
            EXPECT_EQ(Form->ClusteringTool1->CurrentRoot()->Count(), 0);
        }
        // The chart must still paint after every case, including the one with no points at all.
        EXPECT_FALSE(ChartImage().isNull());
    }
    // Choosing "Random" with a refused count loads nothing either.
    PickDataSet(0);
    // Starts from an empty list, so the message below can only come from choosing the set.
    Messages.clear();
    Control<QLineEdit>("ERandom")->setText("x1");
    PickDataSet(5);
    EXPECT_EQ(Messages, QStringList{"'x1' is not a valid integer value"});
    EXPECT_EQ(Form->Series1->PointCount(), 150); // the last iris view stays
}

// Typing into the count shows no message per key; leaving the field or Enter shows it once.
TEST_F(WindowTest, TheRandomCountIsCheckedWhenTheEditEnds)
{
    PickDataSet(5);
    auto* edit = Control<QLineEdit>("ERandom");
    edit->setFocus();
    edit->selectAll();
    // The text passes through "", "-" and "-x", none of them a number. Each is marked as an error
    // on the edit, yet no message may appear until Enter.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "-");
    QTest::keyClicks(edit, "x");
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_FALSE(EditError(edit).isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Messages, QStringList{"'-x' is not a valid integer value"});
    // Enter has already reported this text, so leaving the field must not report it a second time.
    Control<QComboBox>("CBData")->setFocus();
    EXPECT_EQ(Messages.size(), 1);
    edit->setFocus();
    // Two presses remove the "x" and then the "-", leaving the field empty for the valid number.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "100000");
    EXPECT_TRUE(EditError(edit).isEmpty());
    // The largest count shows whole.
    // The largest count shows whole: its text fits inside the frame and the inner margins.
    const QFontMetrics fm(edit->font());
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    // 2147483647 is the largest 32-bit signed integer. Its width is measured in the edit's own
    // font and style, so the check holds for whichever font is in use.
    EXPECT_GE(edit->width(),
              fm.horizontalAdvance(QStringLiteral("2147483647")) + 2 * 2 + 2 * frame);
    EXPECT_EQ(Messages.size(), 1);
}

} // namespace
} // namespace vorn::test
