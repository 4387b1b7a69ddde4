// The user's own files in the real window: opened through the menu and the import dialog, by a
// drop and by the command line; a file that cannot be read; the data set list, title, axes and
// status; saving the result, compared with the batch front-end on the same file.
#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <sstream>

#include "cli/VornClusterRun.h"
#include "example/VornFileData.h"
#include "example/VornImportDialog.h"
#include "platform/core/NumberText.h"
#include "platform/core/System.h"
#include "tests/example/WindowFixture.h"

namespace vorn::test {
namespace {

// R's write.csv of a data frame with row names and a text column.
const char* const RTable = "\"\",\"height\",\"weight\",\"city\",\"age\"\n"
                           "\"1\",1.62,55.5,\"Berlin\",31\n"
                           "\"2\",1.8,82,\"Hamburg\",45\n"
                           "\"3\",1.75,70.1,\"Munich\",28\n"
                           "\"4\",1.68,NA,\"Berlin\",52\n"
                           "\"5\",1.9,95.3,\"Cologne\",39\n"
                           "\"6\",1.59,50,\"Munich\",23\n";

// Opening a file normally stops at two modal steps, the file chooser and the import dialog. The
// fixture replaces both hooks with callbacks, so a test plays the user by setting OnImport or the
// chooser and then waits for the worker. Settings and files live in a temporary folder, so one
// test's remembered choices and recent files cannot reach the next.
class WindowFileTest : public WindowTest {
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so no test writes to a
        // folder that was not created.
        ASSERT_TRUE(FDir.isValid());
        // The window's settings in a folder of the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.filePath("config"));
        // A default-constructed QSettings finds its store through the organization name, and
        // setPath affects only objects created later. Both calls therefore come before the base
        // SetUp creates the form.
        QCoreApplication::setOrganizationName(QStringLiteral("vorn-window-file-test"));
        // The hooks are static and shared by all forms, so their previous values are kept for
        // TearDown.
        FOldImport = TForm1::ImportRunner();
        FOldChooser = TForm1::FileChooser();
        // Runs in place of the modal dialog: it counts the call, lets the test set or check the
        // controls, and answers with Accept. OnImport is looked up at each call, so a test can
        // change it between two openings.
        TForm1::ImportRunner() = [this](TImportDialog& Dialog) {
            ++Dialogs;
            if (OnImport)
                OnImport(Dialog);
            return Accept;
        };
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        // The form goes first, while the hooks and the settings folder are still the test's own.
        // Anything it writes while closing is then removed by the clear below.
        WindowTest::TearDown();
        // The import hook holds this, which ends with the test. Left in place, it would be called
        // on a destroyed fixture.
        TForm1::ImportRunner() = FOldImport;
        TForm1::FileChooser() = FOldChooser;
        QSettings().clear();
    }

    // Creates or overwrites a file in the test's folder and returns its full path. The QFile
    // closes on return, so the text is on disk before anyone opens it. Without the Text flag, line
    // ends are written exactly as given.
    std::string Write(const char* Name, const std::string& Text)
    {
        const QString path = FDir.filePath(QString::fromLatin1(Name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text.data(), static_cast<qint64>(Text.size()));
        return path.toStdString();
    }
    // Only forms the name and creates nothing, so it also serves for output files and for a file
    // that must not exist.
    std::string Path(const char* Name) const
    {
        return FDir.filePath(QString::fromLatin1(Name)).toStdString();
    }
    QAction* Action(const char* Name) { return Control<QAction>(Name); }
    // File ▸ Open… with the file chooser answering Path.
    void OpenThroughMenu(const std::string& Path)
    {
        // Path is captured by value because the hook stays installed after this function returns,
        // until TearDown or another assignment replaces it.
        TForm1::FileChooser() = [Path](QWidget*, bool Save, const std::string&) {
            EXPECT_FALSE(Save);
            return Path;
        };
        Action("ActionOpen")->trigger();
        WaitForWork();
    }
    QComboBox* DataList() { return Control<QComboBox>("CBData"); }
    // Copies the x values in point order, so comparing with a literal vector checks the count, the
    // order and the values at once.
    std::vector<double> Xs() const
    {
        std::vector<double> v;
        for (int i = 0; i < Form->Series1->PointCount(); ++i)
            v.push_back(Form->Series1->XValues()[i]);
        return v;
    }
    // A control of the import dialog.
    template <class W> static W* In(TImportDialog& D, const char* Name)
    {
        // findChild matches the object name and the type, so a control that changed its class
        // fails here too. The function is static so that OnImport lambdas without a capture can
        // call it.
        W* w = D.findChild<W*>(QString::fromLatin1(Name));
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    static void Choose(QComboBox* Box, const char* Text)
    {
        // findText returns -1 for a missing item. Stopping there matters because
        // setCurrentIndex(-1) would clear the selection instead of failing.
        const int i = Box->findText(QString::fromLatin1(Text));
        ASSERT_GE(i, 0) << Text;
        Box->setCurrentIndex(i);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex. It is
        // emitted by hand so that a handler on either signal runs.
        emit Box->activated(i);
    }

    // Counts the import dialogs run so far, which lets a test prove that a dialog did or did not
    // appear.
    int Dialogs = 0;
    bool Accept = true;
    std::function<void(TImportDialog&)> OnImport;
    // Deletes the folder with all its files when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir FDir;

private:
    TForm1::TImportRunner FOldImport;
    TForm1::TFileChooser FOldChooser;
};

TEST_F(WindowFileTest, OpenThroughTheMenuShowsTheFileAsADataSet)
{
    const std::string path = Write("people.csv", RTable);
    OnImport = [](TImportDialog& D) {
        // As detected: a header, R's row names, the text column not offered, the row with a
        // missing value counted.
        EXPECT_TRUE(In<QCheckBox>(D, "CBHeader")->isChecked());
        EXPECT_EQ(In<QComboBox>(D, "CBSeparator")->currentText(), "Comma");
        EXPECT_TRUE(In<QLabel>(D, "LRowNames")->text().startsWith("Row names"));
        auto* x = In<QComboBox>(D, "CBX");
        // Of the five columns, the row names and the text column city are not offered as
        // coordinates.
        EXPECT_EQ(x->count(), 3); // height, weight, age
        EXPECT_EQ(x->findText("city"), -1);
        EXPECT_EQ(x->currentText(), "height");
        EXPECT_EQ(In<QComboBox>(D, "CBY")->currentText(), "weight");
        // Only the fourth row has NA, in weight, which is the detected Y. That gives 1 missing row
        // and 5 complete ones out of 6.
        EXPECT_EQ(D.CountedMissing(), 1);
        EXPECT_EQ(D.CountedRows(), 5);
        EXPECT_TRUE(In<QLabel>(D, "LRows")->text().contains("1 row with missing values"));
        auto* table = In<QTableWidget>(D, "Preview");
        EXPECT_EQ(table->rowCount(), 6);
        // The preview keeps what the choices leave out: the row names are column 0, so city is
        // column 3, and the row with NA is among the six.
        EXPECT_EQ(table->item(0, 3)->text(), "Berlin");
        In<QCheckBox>(D, "CBSkipMissing")->click();
        EXPECT_TRUE(In<QLabel>(D, "LRows")->text().contains("5 rows will be read"));
    };
    OpenThroughMenu(path);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    ASSERT_EQ(Dialogs, 1);
    EXPECT_EQ(DataList()->currentText(), "people.csv");
    // Six items before, seven now. The file takes index 5, just before Random, which moves to 6.
    EXPECT_EQ(DataList()->count(), 7);
    EXPECT_EQ(DataList()->itemText(6), "Random");
    EXPECT_TRUE(Form->windowTitle().startsWith("people.csv"));
    EXPECT_EQ(Form->Chart1->BottomAxis().Title(), "height");
    EXPECT_EQ(Form->Chart1->LeftAxis().Title(), "weight");
    EXPECT_EQ(Status(), "5 rows of people.csv shown; 1 row with missing values left out");
    // The file's order, the row with NA left out.
    EXPECT_EQ(Xs(), (std::vector<double>{1.62, 1.8, 1.75, 1.9, 1.59}));
    EXPECT_EQ(Form->Series2->PointCount(), 5);

    // Hovering and saving speak of the file's row numbers: the fifth point is row 4.
    Execute();
    // The argument is the position among the points shown, while the tip gives the row in the
    // file, counted from 0 without the header. Rows 0, 1, 2, 4 and 5 are shown, so position 3 is
    // row 4, with height 1.9.
    const std::string tip = Form->PointTipText(3);
    // rfind with start position 0 can match only at the beginning, so this is a test for the
    // prefix; the cluster number after it is left open.
    EXPECT_EQ(tip.rfind("Row 4\nheight: 1.9\nweight: 95.3\nCluster: ", 0), 0u) << tip;
    // A point of a file in the tree names its row.
    bool rowFour = false;
    for (const TTreeNodeShape* r : Form->Tree1->Roots())
        for (const TTreeNodeShape* leaf : r->Children()) {
            EXPECT_EQ(leaf->Text().rfind("Row ", 0), 0u) << leaf->Text();
            // The tree writes the coordinates with two decimals, unlike the tip and the saved
            // file, which give 1.9 and 95.3.
            rowFour = rowFour || leaf->Text() == "Row 4: 1.90 95.30";
        }
    EXPECT_TRUE(rowFour);
    const std::string saved = Path("labels.csv");
    Form->SaveResults(saved);
    QFile f(QString::fromStdString(saved));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // The header and five rows. Row 3 is absent, so lines[3] is still row 2 but lines[4] is
    // already row 4.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "row,height,weight,cluster");
    EXPECT_TRUE(lines[4].startsWith("4,1.9,95.3,")) << lines[4].toStdString();
    EXPECT_TRUE(lines[3].startsWith("2,1.75,70.1,")) << lines[3].toStdString();

    // Back to iris and to the file again.
    PickDataSet(0);
    EXPECT_EQ(Form->Series1->PointCount(), 150);
    EXPECT_NE(Form->Chart1->BottomAxis().Title(), "height");
    EXPECT_EQ(Form->windowTitle(), "Vorngraph Clustering Example");
    // The clusters belonged to the file's points, so changing the data set must empty the tree.
    EXPECT_TRUE(Form->Tree1->Roots().empty());
    // PickDataSet presses the Down key until it gets there, so the items between iris and the file
    // are passed through on the way.
    PickDataSet(5);
    EXPECT_EQ(Xs(), (std::vector<double>{1.62, 1.8, 1.75, 1.9, 1.59}));
    EXPECT_TRUE(Form->windowTitle().startsWith("people.csv"));
    // Random stays the last item and still loads random points.
    PickDataSet(6);
    EXPECT_EQ(Form->Series1->PointCount(), 400);
}

TEST_F(WindowFileTest, TheChoicesAreRememberedPerFileAndZSwitchesTo3D)
{
    const std::string path = Write("people.csv", RTable);
    OnImport = [](TImportDialog& D) {
        Choose(In<QComboBox>(D, "CBY"), "age");
        Choose(In<QComboBox>(D, "CBZ"), "height");
        Choose(In<QComboBox>(D, "CBX"), "weight");
        // Weight is now X and has the NA, so without this box the read would stop at that row.
        In<QCheckBox>(D, "CBSkipMissing")->click();
        In<QCheckBox>(D, "CBStandardize")->click();
    };
    Form->OpenFile(path);
    WaitForWork();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_TRUE(Control<QCheckBox>("CB3D")->isChecked());
    EXPECT_TRUE(Form->Chart1->View3D());
    EXPECT_EQ(Form->Chart1->DepthAxis().Title(), "height");
    EXPECT_EQ(Form->Chart1->BottomAxis().Title(), "weight");
    // Standardized: mean 0.
    double sum = 0;
    for (int i = 0; i < Form->Series2->PointCount(); ++i)
        sum += Form->Series2->XValues()[i];
    // The sum is the mean times the count, so it must be zero as well; the tolerance covers
    // rounding.
    EXPECT_NEAR(sum, 0, 1e-12);

    // The choices above all differ from what detection proposes, X height and Y weight with both
    // boxes clear. These checks can therefore pass only if the choices were stored.
    OnImport = [](TImportDialog& D) {
        EXPECT_EQ(In<QComboBox>(D, "CBX")->currentText(), "weight");
        EXPECT_EQ(In<QComboBox>(D, "CBY")->currentText(), "age");
        EXPECT_EQ(In<QComboBox>(D, "CBZ")->currentText(), "height");
        EXPECT_TRUE(In<QCheckBox>(D, "CBSkipMissing")->isChecked());
        EXPECT_TRUE(In<QCheckBox>(D, "CBStandardize")->isChecked());
    };
    Form->OpenFile(path);
    WaitForWork();
    // Remembered choices fill in the dialog but do not skip it.
    EXPECT_EQ(Dialogs, 2);
    // Still one entry for the file.
    EXPECT_EQ(DataList()->count(), 7);
    // The recent files list it once, and opens it again.
    auto* recent = Control<QMenu>("MenuRecent");
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text(), "people.csv");
    // The recent entry takes the same way through the dialog, so the checks in OnImport run a
    // third time.
    recent->actions()[0]->trigger();
    WaitForWork();
    EXPECT_EQ(Dialogs, 3);
}

TEST_F(WindowFileTest, OpenByADropAndByTheCommandLine)
{
    // Separated by spaces and without row names, so detection has to differ from the comma case.
    const std::string path = Write("points.txt", "x y\n1 2\n3 4\n5 7\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(Form.get(), &enter);
    // Qt delivers a drop only to a widget that accepted the drag, so in real use the drop below
    // depends on this answer.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(Form.get(), &drop);
    QApplication::processEvents(); // the drop opens the file once it has ended
    WaitForWork();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_EQ(DataList()->currentText(), "points.txt");
    EXPECT_EQ(Xs(), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(Form->Chart1->LeftAxis().Title(), "y");

    // With semicolons between the fields the comma is the decimal sign: 1,5 is read as 1.5.
    const std::string other = Write("more.csv", "a;b\n1,5;2\n2,5;3\n");
    // An argument that is an option, not a file, must be passed over without a message.
    Form->OpenArguments({QStringLiteral("-style"), QString::fromStdString(other)});
    WaitForWork();
    EXPECT_EQ(DataList()->currentText(), "more.csv");
    EXPECT_EQ(Xs(), (std::vector<double>{1.5, 2.5}));
    // The six items at the start and both files: opening a second file does not replace the first.
    EXPECT_EQ(DataList()->count(), 8);
}

// A read cancelled from the status bar changes nothing.
TEST_F(WindowFileTest, ACancelledReadLeavesEverythingAsItWas)
{
    // Many rows, so that the read is still under way when Cancel is clicked.
    std::string text = "a,b\n";
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + ".5," + std::to_string(i % 13) + "\n";
    const std::string path = Write("long.csv", text);
    const int items = DataList()->count();
    Form->OpenFile(path);
    // Checked before any events are processed; if the read had already ended, the click would
    // prove nothing.
    EXPECT_TRUE(Form->Working());
    Control<QPushButton>("BCancel")->click();
    WaitForWork();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_EQ(DataList()->count(), items);
    EXPECT_EQ(Form->Series1->PointCount(), 150);
    // A file joins the recent list only once its read has succeeded.
    EXPECT_TRUE(Form->RecentFiles().empty());
}

TEST_F(WindowFileTest, AFileThatCannotBeReadLeavesEverythingAsItWas)
{
    const std::string good = Write("good.csv", "a,b\n1,2\n3,4\n5,9\n7,1\n8,8\n2,2\n");
    Form->OpenFile(good);
    WaitForWork();
    Execute();
    // Kept as a pointer as well as a count, so that a result rebuilt with the same number of
    // clusters would also be noticed.
    const TCluster* root = Form->ClusteringTool1->CurrentRoot();
    const int clusters = root->Count();
    // With no clusters the comparisons below would hold even if the result had been lost.
    ASSERT_GT(clusters, 0);
    const QString status = Status();
    const QString title = Form->windowTitle();
    const std::vector<double> xs = Xs();
    const auto recent = Form->RecentFiles();
    const int items = DataList()->count();
    const std::size_t roots = Form->Tree1->Roots().size();

    struct TCase {
        const char* Name;
        std::string Text;
        const char* Says; // a piece of the message beside the file's name
    };
    const TCase cases[] = {
        {"text.csv", "a,b\n1,2\n3,x\n5,6\n", "line 3"},
        {"short.csv", "a,b\n1,2\n3\n", "line 3"},
        {"words.csv", "a,b\nx,y\nz,w\n", ""},
        {"missing.csv", "a,b\n1,2\n3,NA\n5,6\n", "line 3"},
    };
    for (const TCase& c : cases) {
        // Cleared for each case, so that exactly one message must come from this file.
        Messages.clear();
        const std::string bad = Write(c.Name, c.Text);
        // The user accepts whatever the dialog offers.
        TForm1::FileChooser() = [bad](QWidget*, bool, const std::string&) { return bad; };
        Control<QAction>("ActionOpen")->trigger();
        WaitForWork();
        ASSERT_EQ(Messages.size(), 1) << c.Name;
        EXPECT_TRUE(Messages[0].contains(QString::fromLatin1(c.Name))) << Messages[0].toStdString();
        EXPECT_TRUE(Messages[0].contains(QString::fromLatin1(c.Says))) << Messages[0].toStdString();
        EXPECT_EQ(Form->ClusteringTool1->CurrentRoot(), root) << c.Name;
        EXPECT_EQ(root->Count(), clusters);
        EXPECT_EQ(Form->Tree1->Roots().size(), roots);
        EXPECT_EQ(Status(), status);
        EXPECT_EQ(Form->windowTitle(), title);
        EXPECT_EQ(Xs(), xs);
        EXPECT_EQ(DataList()->count(), items);
        EXPECT_EQ(Form->RecentFiles(), recent);
        // The dialog was accepted, yet its choices may be stored only after a successful read.
        EXPECT_FALSE(QSettings().contains(QStringLiteral("import/") + c.Name + "/separator"));
    }
    // A file that is not there: no dialog, the system's reason.
    Messages.clear();
    const int dialogs = Dialogs;
    // The call does not come from a handler of the form, so Guarded is what brings the failure to
    // the collected messages.
    Guarded(Form.get(), [&] { Form->OpenArguments({QString::fromStdString(Path("gone.csv"))}); });
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains("gone.csv")) << Messages[0].toStdString();
    EXPECT_EQ(Form->ClusteringTool1->CurrentRoot()->Count(), clusters);
    EXPECT_EQ(Dialogs, dialogs);
}

// The saved labels equal the batch front-end's --csv --with-input on the same file, seed and
// settings, row by row.
TEST_F(WindowFileTest, SaveResultsMatchesTheFrontEnd)
{
    std::string text = "id,p,q,r\n";
    // A fixed start value and unsigned arithmetic, which wraps modulo 2^32, give the same table on
    // every run and platform.
    std::uint32_t s = 7;
    for (int i = 0; i < 300; ++i) {
        s = s * 1103515245u + 12345u;
        // The shift drops the low bits, which vary least in such a generator. The first term runs
        // from 0 to 9.99 and i % 3 adds 0, 4 or 8, giving three overlapping groups.
        const double p = (s >> 8) % 1000 / 100.0 + (i % 3) * 4;
        s = s * 1103515245u + 12345u;
        const double q = (s >> 8) % 1000 / 50.0;
        // A few rows with a missing value: both leave them out and keep the row numbers.
        text += std::to_string(i) + "," + ShortestText(p) + "," +
                (i % 37 == 5 ? std::string("NA") : ShortestText(q)) + "," + std::to_string(i % 7) +
                "\n";
    }
    const std::string path = Write("table.csv", text);
    for (const bool standardize : {false, true}) {
        SCOPED_TRACE(standardize ? "standardized" : "as read");
        OnImport = [standardize](TImportDialog& D) {
            Choose(In<QComboBox>(D, "CBX"), "p");
            Choose(In<QComboBox>(D, "CBY"), "q");
            // The second pass opens the same file with the first pass's choices already filled in.
            // A click only toggles, so each box is clicked only when its state is wrong; an
            // unconditional click would turn skipping off again.
            if (In<QCheckBox>(D, "CBStandardize")->isChecked() != standardize)
                In<QCheckBox>(D, "CBStandardize")->click();
            if (!In<QCheckBox>(D, "CBSkipMissing")->isChecked())
                In<QCheckBox>(D, "CBSkipMissing")->click();
        };
        Form->OpenFile(path);
        WaitForWork();
        ASSERT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
        // Set after the read and directly before the run, so that nothing else draws from the
        // generator in between. It must equal the --seed value below.
        RandSeed(1234);
        Execute();
        const std::string saved = Path("window.csv");
        Form->SaveResults(saved);
        QFile f(QString::fromStdString(saved));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Empty parts are kept here, so the final line break gives one empty last element and is
        // compared too.
        const QStringList window = QString::fromUtf8(f.readAll()).split('\n');

        std::vector<std::string> args = {path,   "--columns", "p,q",          "--seed",
                                         "1234", "--csv",     "--with-input", "--skip-missing"};
        if (standardize)
            args.push_back("--standardize");
        std::istringstream in;
        std::ostringstream out, err;
        // Runs the front-end inside the test process on string streams; its error text is shown if
        // the exit code is not 0.
        ASSERT_EQ(ClusterMain(args, in, out, err), 0) << err.str();
        const QStringList front = QString::fromStdString(out.str()).split('\n');
        // Row 5 left out, row 6 keeps its number.
        ASSERT_EQ(front.size(), 1 + (300 - 8) + 1);
        // front[0] is the header and front[1] to front[5] are rows 0 to 4, so front[6] is row 6.
        EXPECT_TRUE(front[6].startsWith("6,")) << front[6].toStdString();
        ASSERT_EQ(window.size(), front.size());
        for (int i = 0; i < front.size(); ++i)
            ASSERT_EQ(window[i], front[i]) << "line " << i;
    }

    // JSON by the file type: the front-end's report.
    const std::string json = Path("window.json");
    // Saves the result of the second, standardized pass, which is still the current one.
    Form->SaveResults(json);
    QFile j(QString::fromStdString(json));
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QJsonDocument doc = QJsonDocument::fromJson(j.readAll());
    ASSERT_TRUE(doc.isObject());
    EXPECT_FALSE(doc.object().isEmpty());
}

TEST_F(WindowFileTest, SaveWithoutAResultAndTheSeedRepeatsARun)
{
    const std::string saved = Path("none.csv");
    // Stays installed for both saves of this test; the first must leave no file under this name,
    // the second must create it.
    TForm1::FileChooser() = [saved](QWidget*, bool Save, const std::string&) {
        EXPECT_TRUE(Save);
        return saved;
    };
    Action("ActionSaveResults")->trigger();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], "There is no result to save: run the clustering first");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(saved)));

    // The status names the seed the run drew from; starting from it repeats the run.
    Execute();
    const QRegularExpression seedText(" Seed: (\\d+)$");
    const QRegularExpressionMatch m = seedText.match(Status());
    ASSERT_TRUE(m.hasMatch()) << Status().toStdString();
    // A copy, since the following runs replace the session's labels.
    const std::vector<int> first = Form->ClusteringTool1->Session().Labels();
    // This run moves the generator on, so the match below comes from setting the seed again and
    // not from an unchanged state.
    Execute();
    RandSeed(static_cast<std::uint32_t>(m.captured(1).toULong()));
    Execute();
    EXPECT_EQ(Form->ClusteringTool1->Session().Labels(), first);
    EXPECT_TRUE(Status().endsWith(" Seed: " + m.captured(1)));
    // Other methods draw nothing: no seed.
    PickMethod(1);
    Execute();
    EXPECT_FALSE(Status().contains("Seed"));
    // The same action as at the start, now with a result, so the file appears.
    Action("ActionSaveResults")->trigger();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));
}

} // namespace
} // namespace vorn::test

#include "chart/editor/VornChartEditor.h"

namespace vorn::test {
namespace {

// The options dialog fixes the seed: every k-means run then starts from it and repeats.
TEST_F(WindowTest, AFixedSeedFromTheOptionsDialogRepeatsEveryRun)
{
    EXPECT_FALSE(Form->ClusteringTool1->FixedSeed());
    // Acts as the user inside the options dialog. The base TearDown puts the previous runner back.
    TForm1::EditorRunner() = [](QDialog& Editor) {
        auto* fixed = Editor.findChild<QCheckBox*>("CBFixedSeed");
        auto* seed = Editor.findChild<QLineEdit*>("ESeed");
        ASSERT_TRUE(fixed && seed);
        // The seed field can be edited only while the box is ticked.
        EXPECT_FALSE(seed->isEnabled());
        fixed->click();
        EXPECT_TRUE(seed->isEnabled());
        // Above 2147483647 but below 2^32, so a conversion through a signed 32-bit number would be
        // noticed.
        seed->setText("4000000000");
    };
    Click("Button1");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_TRUE(Form->ClusteringTool1->FixedSeed());
    EXPECT_EQ(Form->ClusteringTool1->Seed(), 4000000000u);
    Execute();
    EXPECT_TRUE(Status().endsWith(" Seed: 4000000000")) << Status().toStdString();
    const std::vector<int> first = Form->ClusteringTool1->Session().Labels();
    // No RandSeed between the runs: the fixed seed alone must bring the generator back to the
    // start.
    Execute();
    EXPECT_EQ(Form->ClusteringTool1->Session().Labels(), first);
    EXPECT_TRUE(Status().endsWith(" Seed: 4000000000"));
    // The setting streams with the tool and reads back.
    const std::string text = WriteProperties(*Form->ClusteringTool1);
    EXPECT_NE(text.find("FixedSeed = True"), std::string::npos) << text;
    // A new tool that shares nothing with the form's, so the seed can only have come from the
    // text.
    TClusteringTool copy(nullptr);
    ReadProperties(copy, text);
    EXPECT_EQ(copy.Seed(), 4000000000u);
}

} // namespace
} // namespace vorn::test
