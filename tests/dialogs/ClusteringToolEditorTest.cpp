// The clustering tool's options dialog, driven through its real controls.
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <string>

#include "DialogFixture.h"
#include "chart/editor/VornPointerEditor.h"
#include "platform/widgets/VornEditCheck.h"

namespace vorn {

namespace {

QStringList Items(const QComboBox* Combo)
{
    QStringList out;
    for (int i = 0; i < Combo->count(); ++i)
        out << Combo->itemText(i);
    return out;
}

// An empty memo gives a list with one empty string, not an empty list, so a test for emptiness has
// to look at the text itself.
QStringList MemoLines(const QPlainTextEdit* Memo)
{
    return Memo->toPlainText().split(QLatin1Char('\n'));
}

QString Q(const std::string& S)
{
    return QString::fromStdString(S);
}

} // namespace

using ClusteringToolEditorTest = DialogFixture;

// TEST_F names the suite after the fixture type; the alias above gives these tests a name of their
// own. The form is made by its class name and is not shown, so the values checked are those of the
// stored layout, before a tool is loaded.
TEST_F(ClusteringToolEditorTest, StoredLayoutAndRegistration)
{
    ASSERT_NE(GetFormClass("TClusteringToolEditor"), nullptr);
    std::unique_ptr<TVornForm> made(CreateForm("TClusteringToolEditor", nullptr));
    auto* editor = dynamic_cast<TClusteringToolEditor*>(made.get());
    ASSERT_NE(editor, nullptr);
    TEditorControls ui(editor);
    EXPECT_EQ(editor->windowTitle(), "Clustering Tool");
    EXPECT_EQ(editor->size(), QSize(289, 289));
    ASSERT_EQ(ui.PageControl1->count(), 3);
    EXPECT_EQ(ui.PageControl1->tabText(0), "View");
    EXPECT_EQ(ui.PageControl1->tabText(1), "Calculate");
    EXPECT_EQ(ui.PageControl1->tabText(2), "Clusters");
    EXPECT_EQ(ui.PageControl1->currentWidget(), ui.TabView);
    // The order of the items matters, not just their texts: the tests below pass values such as
    // cmHierarchical and lmMedian as item indexes and expect the same value in the tool. The blank
    // after Average is part of the item's text.
    EXPECT_EQ(Items(ui.CBMethod),
              QStringList({"K-Means", "Hierarchical", "Quality Threshold (QT)"}));
    EXPECT_EQ(Items(ui.CBDistance), QStringList({"Euclidean", "Squared Euclidean", "Manhattan",
                                                 "Minkowski", "Sorensen", "Chebyshev"}));
    EXPECT_EQ(Items(ui.CBLinkage),
              QStringList({"None", "Single (Min)", "Complete (Max)", "Average ", "Ward", "Weighted",
                           "Centroid", "Median"}));
    EXPECT_TRUE(ui.CBColorEach->isChecked());
    EXPECT_FALSE(ui.CBBounds->isChecked());
    EXPECT_EQ(ui.ECount->text(), "5");
    EXPECT_FALSE(ui.EQTMin->isEnabled());
    EXPECT_FALSE(ui.ELambda->isEnabled());
    EXPECT_FALSE(ui.UDDepth->isEnabled());
    EXPECT_EQ(ui.TBTransp->maximum(), 100);
    EXPECT_EQ(ui.Label8->buddy(), ui.TBTransp);
    EXPECT_EQ(ui.Label2->buddy(), ui.ECount);
    EXPECT_EQ(ui.Button4->text(), "&Recalculate");
    EXPECT_EQ(ui.BBorder->text(), "B&order...");

    // An unknown name is an error with its name, not a crash.
    try {
        CreateForm("TNoSuchEditor", nullptr);
        FAIL() << "no exception";
    } catch (const EClassNotFound& E) {
        EXPECT_STREQ(E.what(), "Class TNoSuchEditor not found");
    }
}

TEST_F(ClusteringToolEditorTest, ShowLoadsTheToolAndListsSeries)
{
    Tool->SetMethod(cmQT);
    Tool->SetDistance(dmMinkowski);
    Tool->SetLinkage(lmWard);
    Tool->SetMinkowskiLambda(0.5f);
    Tool->SetShowBounds(false);
    Tool->SetTransparency(30);
    Tool->QTClustering()->SetMinCount(4);
    Tool->QTClustering()->SetMaxDiameter(2.25);
    // Set although QT is chosen: the count edit keeps 5, and if loading wrote that text back into
    // the tool, the 9 checked below would be gone.
    Tool->KMeans()->SetNumClusters(9);
    ShowEditor();
    auto& ui = Ui();
    EXPECT_EQ(ui.CBMethod->currentIndex(), 2);
    EXPECT_EQ(ui.CBDistance->currentIndex(), 3);
    EXPECT_EQ(ui.CBLinkage->currentIndex(), 4);
    EXPECT_FALSE(ui.CBBounds->isChecked());
    // Under QT the count is disabled and keeps the text it had.
    EXPECT_FALSE(ui.ECount->isEnabled());
    EXPECT_EQ(ui.ECount->text(), "5");
    EXPECT_TRUE(ui.EQTMin->isEnabled());
    EXPECT_TRUE(ui.EQTMax->isEnabled());
    EXPECT_TRUE(ui.ELambda->isEnabled());
    EXPECT_FALSE(ui.EDepth->isEnabled());
    EXPECT_EQ(ui.ELambda->text(), "0.5");
    EXPECT_EQ(ui.EQTMin->text(), "4");
    EXPECT_EQ(ui.EQTMax->text(), "2.25");
    EXPECT_EQ(ui.TBTransp->value(), 30);
    EXPECT_EQ(ui.BBorder->LinkedPen(), &Tool->Pen());
    // Loading wrote nothing new into the tool.
    EXPECT_EQ(Tool->MinkowskiLambda(), 0.5f);
    EXPECT_EQ(Tool->KMeans()->NumClusters(), 9);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();

    EXPECT_EQ(Items(ui.CBSeries), QStringList({"(none)", "Flowers 2D", "Series2"}));
    // Item 0 is (none), so the chart's first series is item 1 and its second is item 2.
    EXPECT_EQ(ui.CBSeries->currentIndex(), 1);
    EXPECT_TRUE(ui.CBSeries->isEnabled());
}

TEST_F(ClusteringToolEditorTest, SeriesBoxIsDisabledOnAChartWithoutSeries)
{
    Chart->RemoveSeries(Series2D.get());
    Chart->RemoveSeries(Series3D.get());
    ShowEditor();
    EXPECT_EQ(Items(Ui().CBSeries), QStringList({"(none)"}));
    EXPECT_FALSE(Ui().CBSeries->isEnabled());
}

// One row of the enabling table. Method and Distance are item index and enumeration value at once.
// Count stands for ECount, QT for the two QT edits, Depth for the depth edit with its label and
// arrows and the all-points box, Lambda for the exponent's edit and label.
struct TEnablingCase {
    int Method;
    int Distance;
    bool Count, QT, Depth, Lambda;
};

class EnablingTableTest : public DialogFixture,
                          public ::testing::WithParamInterface<TEnablingCase> {};

TEST_P(EnablingTableTest, ChoosingAMethodAndDistanceEnablesItsControls)
{
    const TEnablingCase c = GetParam();
    // Six differs from the k-means count of 5, so the count edit's text tells whose number it
    // shows.
    Tool->Hierarchical()->SetNumClusters(6);
    ShowEditor();
    auto& ui = Ui();
    Choose(ui.CBMethod, c.Method);
    Choose(ui.CBDistance, c.Distance);
    EXPECT_EQ(Tool->Method(), c.Method);
    EXPECT_EQ(Tool->Distance(), c.Distance);
    EXPECT_EQ(ui.ECount->isEnabled(), c.Count);
    EXPECT_EQ(ui.EQTMin->isEnabled(), c.QT);
    EXPECT_EQ(ui.EQTMax->isEnabled(), c.QT);
    EXPECT_EQ(ui.EDepth->isEnabled(), c.Depth);
    EXPECT_EQ(ui.UDDepth->isEnabled(), c.Depth);
    EXPECT_EQ(ui.LDepth->isEnabled(), c.Depth);
    EXPECT_EQ(ui.CBAllPoints->isEnabled(), c.Depth);
    EXPECT_EQ(ui.LLambda->isEnabled(), c.Lambda);
    EXPECT_EQ(ui.ELambda->isEnabled(), c.Lambda);
    EXPECT_TRUE(ui.CBLinkage->isEnabled());
    EXPECT_TRUE(ui.CBDistance->isEnabled());
    // The count shows the chosen algorithm's own number (QT leaves the k-means text).
    EXPECT_EQ(ui.ECount->text(), c.Method == cmHierarchical ? "6" : "5");
    EXPECT_EQ(Tool->KMeans()->NumClusters(), 5);
    EXPECT_EQ(Tool->Hierarchical()->NumClusters(), 6);
}

// Count, QT and Depth follow the method alone, and Lambda the distance alone. The first three rows
// take each method with another distance, the last three take each with Minkowski, so a mix-up of
// the two conditions shows.
INSTANTIATE_TEST_SUITE_P(
    Methods, EnablingTableTest,
    ::testing::Values(TEnablingCase{cmKMeans, dmEuclidean, true, false, false, false},
                      TEnablingCase{cmHierarchical, dmManhattan, true, false, true, false},
                      TEnablingCase{cmQT, dmChebyshev, false, true, false, false},
                      TEnablingCase{cmKMeans, dmMinkowski, true, false, false, true},
                      TEnablingCase{cmHierarchical, dmMinkowski, true, false, true, true},
                      TEnablingCase{cmQT, dmMinkowski, false, true, false, true}));

TEST_F(ClusteringToolEditorTest, AllPointsChoosesTheLinkageOverAllPoints)
{
    Tool->Hierarchical()->SetLinkagePoints(lpAll);
    Tool->SetMethod(cmHierarchical);
    Fill(EightGroups());
    ShowEditor();
    auto& ui = Ui();
    EXPECT_TRUE(ui.CBAllPoints->isChecked());
    ui.PageControl1->setCurrentWidget(ui.TabCalculate);
    // click() toggles the box and emits clicked, which setChecked() would not do.
    ui.CBAllPoints->click(); // the user's click
    EXPECT_EQ(Tool->Hierarchical()->LinkagePoints(), lpMembers);
    ui.CBAllPoints->click();
    EXPECT_EQ(Tool->Hierarchical()->LinkagePoints(), lpAll);
    Choose(ui.CBLinkage, lmMedian);
    EXPECT_EQ(Tool->Linkage(), lmMedian);
    QTest::mouseClick(ui.Button4, Qt::LeftButton);
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 5);
    EXPECT_EQ(ui.LBClusters->count(), 5);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
}

TEST_F(ClusteringToolEditorTest, TypingACountThenRecalculateListsTheClusters)
{
    Fill(EightGroups());
    ShowEditor();
    auto& ui = Ui();
    ui.PageControl1->setCurrentWidget(ui.TabCalculate);
    ui.ECount->selectAll();
    QTest::keyClicks(ui.ECount, "7");
    // The typed count goes to the chosen algorithm, here k-means, while the hierarchical one keeps
    // its 5. Typing starts no run, so the list is still empty.
    EXPECT_EQ(Tool->KMeans()->NumClusters(), 7);
    EXPECT_EQ(Tool->Hierarchical()->NumClusters(), 5);
    EXPECT_EQ(ui.LBClusters->count(), 0);

    QTest::mouseClick(ui.Button4, Qt::LeftButton);
    const TCluster* root = Tool->CurrentRoot();
    // The test lets k-means end with fewer clusters than the seven asked for; from here on it goes
    // by the count really found.
    ASSERT_GE(root->Count(), 1);
    ASSERT_LE(root->Count(), 7);
    ASSERT_EQ(ui.LBClusters->count(), root->Count());
    for (int i = 0; i < root->Count(); ++i)
        EXPECT_EQ(ui.LBClusters->item(i)->text(), QString::number(i));
    EXPECT_EQ(ui.LBClusters->currentRow(), 0);

    const TCluster* first = root->Clusters(0);
    TClusterPoint center;
    Tool->ClusterData(first, center);
    TClusterStats stats;
    Tool->CalcStats(first, stats);
    // The expected lines come from the tool's own figures, so this checks the labels, the order,
    // the number of decimals and that the first cluster is the one described, not the statistics
    // themselves. A later test has figures worked out by hand for points on a horizontal line.
    EXPECT_EQ(MemoLines(ui.Memo1),
              QStringList({"Points: " + QString::number(first->Count()),
                           "Center: " + Q(FormatFloat("0.000", center.X)) + " " +
                               Q(FormatFloat("0.000", center.Y)),
                           "Covariance: " + Q(FormatFloat("0.0000", stats.Covariance)),
                           "Correlation: " + Q(FormatFloat("0.0000", stats.Correlation)),
                           "Sum of Squares: " + Q(FormatFloat("0.0000", stats.SumSquares))}));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
}

TEST_F(ClusteringToolEditorTest, ChoosingHierarchicalListsItsOwnResult)
{
    Fill(EightGroups());
    Tool->Execute(); // k-means
    ShowEditor();
    EXPECT_GT(Ui().LBClusters->count(), 0);
    Choose(Ui().CBMethod, cmHierarchical);
    EXPECT_EQ(Ui().LBClusters->count(), 0); // not run yet
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_EQ(Ui().LBClusters->count(), 5);
}

TEST_F(ClusteringToolEditorTest, AverageLinkageGoesToAllThreeAlgorithmsWithoutARun)
{
    Fill(EightGroups());
    ShowEditor();
    // Item 3 is Average. The linkage goes to the three algorithms although one is chosen, but it
    // takes a run to fill the root and the list.
    Choose(Ui().CBLinkage, 3);
    EXPECT_EQ(Tool->KMeans()->Linkage(), lmAverage);
    EXPECT_EQ(Tool->Hierarchical()->Linkage(), lmAverage);
    EXPECT_EQ(Tool->QTClustering()->Linkage(), lmAverage);
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 0);
    EXPECT_EQ(Ui().LBClusters->count(), 0);
}

TEST_F(ClusteringToolEditorTest, TrackBarSetsTransparencyAndRepaints)
{
    ShowEditor();
    // Rendering clears the repaint flag, and the assertion makes sure of it; a flag found set
    // afterwards must come from the track bar.
    Chart->Render(400, 300);
    ASSERT_FALSE(Chart->NeedsRepaint());
    Ui().TBTransp->setValue(40);
    EXPECT_EQ(Tool->Transparency(), 40);
    EXPECT_TRUE(Chart->NeedsRepaint());

    // The tool takes 0 … 100 only, as the track bar offers.
    Tool->SetTransparency(250);
    EXPECT_EQ(Tool->Transparency(), 100);
    Tool->SetTransparency(-3);
    EXPECT_EQ(Tool->Transparency(), 0);
}

TEST_F(ClusteringToolEditorTest, ChoosingNoSeriesEmptiesTheClusterList)
{
    Fill(EightGroups());
    Tool->Execute();
    ShowEditor();
    ASSERT_GT(Ui().LBClusters->count(), 0);
    // Choosing (none) gives the tool a null series, and the clusters found for the old series have
    // to leave the list and the memo with it.
    Choose(Ui().CBSeries, 0);
    EXPECT_EQ(Tool->Series(), nullptr);
    EXPECT_EQ(Ui().LBClusters->count(), 0);
    EXPECT_TRUE(Ui().Memo1->toPlainText().isEmpty());
    Choose(Ui().CBSeries, 2);
    EXPECT_EQ(Tool->Series(), Series3D.get());
}

TEST_F(ClusteringToolEditorTest, AClusterOnAHorizontalLineHasCorrelationOne)
{
    // With y the same throughout, the spread of y is 0 and the usual quotient for the correlation
    // would be 0 / 0; the dialog shows 1 instead. The centre's x is (1 + 2 + 3 + 4) / 4 = 2.5, and
    // the covariance is 0.
    Fill({{1, 5}, {2, 5}, {3, 5}, {4, 5}});
    Tool->KMeans()->SetNumClusters(1);
    ShowEditor();
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    ASSERT_EQ(Ui().LBClusters->count(), 1);
    const QStringList lines = MemoLines(Ui().Memo1);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "Points: 4");
    EXPECT_EQ(lines[1], "Center: 2.500 5.000");
    EXPECT_EQ(lines[2], "Covariance: 0.0000");
    EXPECT_EQ(lines[3], "Correlation: 1.0000");
}

TEST_F(ClusteringToolEditorTest, AStaleListIsRefilledInsteadOfUsed)
{
    Fill(EightGroups());
    Tool->Execute();
    ShowEditor();
    ASSERT_GT(Ui().LBClusters->count(), 1);
    // Another part of the program drops the result while the list still shows it.
    Tool->Clear();
    Ui().LBClusters->setCurrentRow(1);
    // An item view receives the mouse on its viewport, and visualItemRect() answers in the
    // viewport's coordinates. Row 1 no longer has a cluster behind it, so the list must be emptied
    // rather than the cluster looked up.
    QTest::mouseClick(Ui().LBClusters->viewport(), Qt::LeftButton, {},
                      Ui().LBClusters->visualItemRect(Ui().LBClusters->item(1)).center());
    EXPECT_EQ(Ui().LBClusters->count(), 0);
}

// Edit is the object name by which the line edit is found, Text what is put into it, and Message
// the exact wording expected in the edit's error, its tool tip and the message shown.
struct TBadTextCase {
    const char* Edit;
    const char* Text;
    const char* Message;
};

class BadTextTest : public DialogFixture, public ::testing::WithParamInterface<TBadTextCase> {};

// A refused text marks its edit at once and shows its message once, when the user is done with
// the field (Enter, or the focus going elsewhere); the tool keeps its value.
TEST_P(BadTextTest, MarksTheEditAndShowsTheMessageOnceWhenTheEditEnds)
{
    const TBadTextCase c = GetParam();
    Tool->SetDistance(dmMinkowski);
    // The edit under test has to be enabled: ECount is in use under k-means, the two QT edits
    // under QT, and the exponent's edit through the Minkowski distance set above.
    Tool->SetMethod(std::string(c.Edit) == "ECount" ? cmKMeans : cmQT);
    ShowEditor();
    auto* edit = Editor->findChild<QLineEdit*>(c.Edit);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    // The tool written out as text; comparing it again further down shows that the refused text
    // changed none of the written properties.
    const std::string before = WriteProperties(*Tool.Get());
    // setText() emits textChanged but not textEdited, so the marking has to hang on the text
    // itself, not on typing.
    edit->setText(c.Text);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(EditError(edit), c.Message);
    EXPECT_NE(edit->palette().color(QPalette::Base), QLineEdit().palette().color(QPalette::Base));
    EXPECT_EQ(edit->toolTip(), c.Message);

    Ui().PageControl1->setCurrentWidget(Ui().TabCalculate);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], c.Message);
    // A second Return and the change of focus end the edit again; with the text unchanged, neither
    // may repeat the message.
    QTest::keyClick(edit, Qt::Key_Return);
    Ui().CBMethod->setFocus();
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(edit->text(), c.Text);
    EXPECT_EQ(WriteProperties(*Tool.Get()), before);

    // A good text takes the mark off.
    edit->setText("2");
    EXPECT_TRUE(EditError(edit).isEmpty());
    EXPECT_TRUE(edit->toolTip().isEmpty());
    EXPECT_EQ(Messages.size(), 1);
}

// 1,,2 is no number under a dot or a comma separator. Zero has a message of its own although it
// lies outside the range too, and 1e308 is a readable double that the range refuses.
INSTANTIATE_TEST_SUITE_P(
    Edits, BadTextTest,
    ::testing::Values(TBadTextCase{"ECount", "7x", "'7x' is not a valid integer value"},
                      TBadTextCase{"ECount", "", "'' is not a valid integer value"},
                      TBadTextCase{"EQTMin", "1.5", "'1.5' is not a valid integer value"},
                      TBadTextCase{"ELambda", "abc", "'abc' is not a valid floating point value"},
                      TBadTextCase{"EQTMax", "1,,2", "'1,,2' is not a valid floating point value"},
                      TBadTextCase{"ELambda", "0", "Minkowski Lambda cannot be zero"},
                      TBadTextCase{"ELambda", "1e308",
                                   "Minkowski Lambda must be between 0.1 and 100"}));

// Typing passes through texts that are no number yet: no key shows a message, the field is
// marked while its text is refused, and leaving the field shows the message once.
TEST_F(ClusteringToolEditorTest, TypingShowsNoMessageUntilTheFieldIsLeft)
{
    // Focus events need an active window, hence ShowActiveEditor(): the message hangs on the edit
    // really losing the focus.
    ShowActiveEditor();
    Ui().PageControl1->setCurrentWidget(Ui().TabCalculate);
    QLineEdit* count = Ui().ECount;
    count->setFocus();
    count->selectAll();
    QTest::keyClick(count, Qt::Key_Backspace);
    EXPECT_FALSE(EditError(count).isEmpty());
    QTest::keyClicks(count, "-");
    EXPECT_FALSE(EditError(count).isEmpty());
    QTest::keyClicks(count, "3");
    EXPECT_EQ(count->text(), "-3");
    EXPECT_TRUE(EditError(count).isEmpty());
    EXPECT_EQ(Tool->KMeans()->NumClusters(), -3); // passed on unchecked, as before
    // With the cursor before -3, the first Delete leaves 3, which the tool takes, and the second
    // leaves an empty text. The x then stands alone and is refused, so 3 remains in the tool.
    QTest::keyClick(count, Qt::Key_Home);
    QTest::keyClick(count, Qt::Key_Delete);
    QTest::keyClick(count, Qt::Key_Delete);
    QTest::keyClicks(count, "x");
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(Tool->KMeans()->NumClusters(), 3); // "3", the last text taken on the way
    Ui().CBLinkage->setFocus();                  // leaving the field
    EXPECT_EQ(Messages, QStringList{"'x' is not a valid integer value"});
    count->setFocus();
    Ui().CBLinkage->setFocus();
    EXPECT_EQ(Messages.size(), 1);
}

// The exponents the dialog takes: 0.1 to 100. Beyond them every point ends in one cluster, or
// the distances leave the Single range; negative ones make every equal coordinate infinite.
TEST_F(ClusteringToolEditorTest, MinkowskiLambdaIsTakenInItsMeaningfulRangeOnly)
{
    Tool->SetDistance(dmMinkowski);
    ShowEditor();
    const struct {
        const char* Text;
        bool Taken;
    } cases[] = {{"0.1", true}, {"100", true},    {"2.5", true},  {"0.09", false}, {"100.5", false},
                 {"-2", false}, {"1e308", false}, {"INF", false}, {"NAN", false},  {"-0.5", false}};
    for (const auto& c : cases) {
        // Tool and edit both start each row at 3, so a taken text must replace the 3 and a refused
        // one must leave it, whatever the row before did.
        Tool->SetMinkowskiLambda(3);
        Ui().ELambda->setText("3");
        Ui().ELambda->setText(c.Text);
        EXPECT_EQ(EditError(Ui().ELambda).isEmpty(), c.Taken) << c.Text;
        // The tool holds a float, so the expected value is narrowed as well: 0.1 as a double would
        // not equal 0.1 as a float.
        if (c.Taken)
            EXPECT_EQ(Tool->MinkowskiLambda(), static_cast<float>(std::stod(c.Text))) << c.Text;
        else
            EXPECT_EQ(Tool->MinkowskiLambda(), 3.0f) << c.Text;
    }
    EXPECT_TRUE(Messages.isEmpty());
}

// "&Recalculate" with a refused text in a field in use runs nothing: the message shows (once)
// and the field takes the focus. A refused text in a field not in use does not stop it.
TEST_F(ClusteringToolEditorTest, RecalculateWaitsForARefusedFieldInUse)
{
    Fill(EightGroups());
    ShowActiveEditor();
    Ui().PageControl1->setCurrentWidget(Ui().TabCalculate);
    Ui().ECount->setText("7x");
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_EQ(Messages, QStringList{"'7x' is not a valid integer value"});
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Ui().ECount);
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(Tool->CurrentRoot()->Count(), 0);

    Ui().ELambda->setText("abc"); // disabled: the distance is Euclidean
    // 4 is accepted, which frees the button; the refused abc stays in its disabled field and
    // causes no message.
    Ui().ECount->setText("4");
    QTest::mouseClick(Ui().Button4, Qt::LeftButton);
    EXPECT_GT(Tool->CurrentRoot()->Count(), 0);
    EXPECT_EQ(Messages.size(), 1);
}

class NonFiniteSettingTest : public DialogFixture, public ::testing::WithParamInterface<double> {};

// Stored settings may hold values no one would type; opening the dialog shows them and its
// edits read them back unchanged.
TEST_P(NonFiniteSettingTest, IsShownAndReadsBackWithoutAnError)
{
    const double value = GetParam();
    Tool->SetDistance(dmMinkowski);
    Tool->SetMinkowskiLambda(static_cast<float>(value));
    Tool->QTClustering()->SetMaxDiameter(value);
    // Opening twice shows that the first opening wrote nothing altered back: a setting shown as
    // text has to survive the round.
    for (int open = 0; open < 2; ++open) {
        ShowEditor();
        EXPECT_EQ(Ui().ELambda->text().toStdString(), FloatToStr(value));
        EXPECT_EQ(Ui().EQTMax->text().toStdString(), FloatToStr(value));
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
        // NaN is unequal to itself, so equality would fail even for a setting that was kept.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(Tool->MinkowskiLambda()));
            EXPECT_TRUE(std::isnan(Tool->QTClustering()->MaxDiameter()));
        } else {
            EXPECT_EQ(Tool->MinkowskiLambda(), static_cast<float>(value));
            EXPECT_EQ(Tool->QTClustering()->MaxDiameter(), value);
        }
    }
    // Typed back over a number, the shown text gives the value again; as an exponent the dialog
    // does not take it (it is marked, and says so when the user leaves the field).
    Ui().ELambda->setText("2");
    Ui().EQTMax->setText("2");
    // FloatToStr gives INF, -INF or NAN. StrToFloat refuses such names, yet the diameter edit has
    // to take them, so plain StrToFloat would not do as its reader; the exponent's edit refuses
    // them and leaves the 2 in the tool.
    Ui().ELambda->setText(QString::fromStdString(FloatToStr(value)));
    Ui().EQTMax->setText(QString::fromStdString(FloatToStr(value)));
    EXPECT_EQ(Tool->MinkowskiLambda(), 2.0f);
    EXPECT_FALSE(EditError(Ui().ELambda).isEmpty());
    EXPECT_EQ(std::isnan(Tool->QTClustering()->MaxDiameter()), std::isnan(value));
    if (!std::isnan(value)) {
        EXPECT_EQ(Tool->QTClustering()->MaxDiameter(), value);
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, NonFiniteSettingTest,
                         ::testing::Values(std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN()));

TEST_F(ClusteringToolEditorTest, GoodTextGoesToTheTool)
{
    ShowEditor();
    // Under the starting k-means and Euclidean these edits are disabled, but text set from code
    // still reaches the tool. 1.5 and 0.75 are exact in binary, so the comparisons need no
    // tolerance.
    Ui().ELambda->setText("1.5");
    Ui().EQTMin->setText("3");
    Ui().EQTMax->setText("0.75");
    EXPECT_EQ(Tool->MinkowskiLambda(), 1.5f);
    EXPECT_EQ(Tool->QTClustering()->MinCount(), 3);
    EXPECT_EQ(Tool->QTClustering()->MaxDiameter(), 0.75);
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(ClusteringToolEditorTest, PointerDialogChangesTheMarkerAndRepaints)
{
    ShowEditor();
    Chart->Render(400, 300);
    ASSERT_FALSE(Chart->NeedsRepaint());
    bool seen = false;
    // The handler has to be in place before the click, which opens a modal dialog and comes back
    // once it is closed; the handler therefore closes it itself. seen proves that it ran.
    WhenModal<TSeriesPointerEditor>([&](TSeriesPointerEditor& d) {
        seen = true;
        EXPECT_EQ(d.windowTitle(), "Pointer");
        EXPECT_TRUE(d.CBInflate->isHidden());
        EXPECT_TRUE(d.CBColorEach->isHidden());
        EXPECT_FALSE(d.BClose->isHidden());
        EXPECT_EQ(d.BClose->text(), "Close");
        EXPECT_EQ(d.CBStyle->currentIndex(), psCircle);
        Choose(d.CBStyle, psTriangle);
        QTest::mouseClick(d.BClose, Qt::LeftButton);
    });
    QTest::mouseClick(Ui().BCentroids, Qt::LeftButton);
    EXPECT_TRUE(seen);
    // Centroids and centers have separate markers; the dialog opened from BCentroids may change
    // just the first.
    EXPECT_EQ(Tool->Centroids()->Style(), psTriangle);
    EXPECT_EQ(Tool->Centers()->Style(), psCircle);
    EXPECT_TRUE(Chart->NeedsRepaint());
}

} // namespace vorn

namespace vorn {

TEST_F(ClusteringToolEditorTest, DepthUpDownStepsItsEditWithinItsRange)
{
    ShowEditor();
    Choose(Ui().CBMethod, cmHierarchical);
    // The two arrows are told apart by their arrow type, so the test does not depend on the order
    // in which the children are found.
    const auto arrows = Ui().UDDepth->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(Ui().EDepth->text(), "2");
    Ui().EDepth->setText("7");
    // The step starts from the text in the edit, not from a position remembered by the arrows:
    // after the 2 above, a 7 put in steps down to 6.
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(Ui().EDepth->text(), "6");
    Ui().EDepth->setText("1");
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(Ui().EDepth->text(), "1"); // the minimum
    EXPECT_TRUE(Messages.isEmpty());
}

} // namespace vorn
