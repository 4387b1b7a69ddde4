// The user's own files in the window: opening (the menu, a drop, the command line) through the
// import dialog, the choices kept per file name, the recent files, saving the result.
#include "example/MainForm.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include <sstream>

#include "chart/series/VornSeries.h"
#include "cli/VornClusterNames.h"
#include "cli/VornClusterReport.h"
#include "example/BackgroundWork.h"
#include "example/VornFileData.h"
#include "example/VornImportDialog.h"
#include "platform/core/NumberText.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/VornSaveFile.h"
#include "platform/widgets/VornControls.h"
#include "tool/VornClusteringTool.h"
#include "ui_MainForm.h"

namespace vorn {

namespace {

// Settings group for a file's import choices, shared by RememberedChoices and RememberChoices so
// both look in the same place. It is built from the display name rather than the path, so two
// paths with the same display name share one set of choices, and the file opened last decides
// them.
QString SettingsKey(const std::string& Path)
{
    // One group per file name; the slashes of a name would make groups of their own.
    QString name = QString::fromStdString(FileDisplayName(Path));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("import/") + name;
}

// Reads back what RememberChoices stored, so that the import dialog can start from it. Nothing is
// returned when the group has no "separator" key; that key is written on each save and so marks a
// group as present. A field added to one of these two functions has to be added to the other under
// the same key.
std::optional<TImportChoices> RememberedChoices(const std::string& Path)
{
    QSettings s;
    s.beginGroup(SettingsKey(Path));
    if (!s.contains(QStringLiteral("separator")))
        return std::nullopt;
    TImportChoices c;
    // Only the separator's value is stored, so the flag that goes with it has to be set by hand
    // here.
    c.Options.SeparatorGiven = true;
    // The settings can be edited outside the program, so the number is forced into 0 to 3 before
    // the cast: a stored 9 becomes 3, and text that is no number reads as 0.
    c.Options.Separator =
        static_cast<TCsvSeparator>(std::clamp(s.value(QStringLiteral("separator")).toInt(), 0, 3));
    c.Options.DecimalComma = s.value(QStringLiteral("decimalComma")).toBool();
    c.Options.Header =
        s.value(QStringLiteral("header")).toBool() ? TCsvHeaderRule::Yes : TCsvHeaderRule::No;
    for (const QString& col : s.value(QStringLiteral("columns")).toStringList())
        c.Options.Columns.push_back(col.toStdString());
    c.Options.SkipMissing = s.value(QStringLiteral("skipMissing")).toBool();
    c.Standardize = s.value(QStringLiteral("standardize")).toBool();
    return c;
}

// Called from ShowFile, that is only after the file was read, so choices that failed to read a
// file are not kept for the next time.
void RememberChoices(const std::string& Path, const TImportChoices& C)
{
    QSettings s;
    s.beginGroup(SettingsKey(Path));
    s.setValue(QStringLiteral("separator"), static_cast<int>(C.Options.Separator));
    s.setValue(QStringLiteral("decimalComma"), C.Options.DecimalComma);
    // Stored as a yes or no: a header rule other than Yes comes back as No.
    s.setValue(QStringLiteral("header"), C.Options.Header == TCsvHeaderRule::Yes);
    QStringList columns;
    for (const std::string& col : C.Options.Columns)
        columns << QString::fromStdString(col);
    s.setValue(QStringLiteral("columns"), columns);
    s.setValue(QStringLiteral("skipMissing"), C.Options.SkipMissing);
    s.setValue(QStringLiteral("standardize"), C.Standardize);
}

// The name alone decides the format in SaveResults, not the filter picked in the file chooser:
// "Result.JSON" gives the JSON report, while "result.txt" or a name without an ending gives CSV.
bool EndsWithJson(const std::string& Path)
{
    return QString::fromStdString(Path).endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
}

} // namespace

// Returns a reference to a static made on the first call, so assigning to the result replaces the
// runner for every window until it is assigned again.
TForm1::TImportRunner& TForm1::ImportRunner()
{
    static TImportRunner runner = [](TImportDialog& Dialog) {
        return Dialog.exec() == QDialog::Accepted;
    };
    return runner;
}

// Replaceable in the same way as ImportRunner. QFileDialog returns a null name on Cancel, which
// becomes the empty string that OpenClick and SaveResultsClick take as "do nothing".
TForm1::TFileChooser& TForm1::FileChooser()
{
    static TFileChooser chooser = [](QWidget* Parent, bool Save, const std::string& Filter) {
        const QString filter = QString::fromStdString(Filter);
        const QString name =
            Save ? QFileDialog::getSaveFileName(Parent, QString(), QString(), filter)
                 : QFileDialog::getOpenFileName(Parent, QString(), QString(), filter);
        return name.toStdString();
    };
    return chooser;
}

void TForm1::OpenClick()
{
    const std::string path =
        FileChooser()(this, false, "Tables (*.csv *.tsv *.txt *.dat);;All files (*)");
    if (!path.empty())
        OpenFile(path);
}

void TForm1::OpenFile(const std::string& Path)
{
    // Nothing of the window changes until the whole file is read.
    TImportDialog dialog(Path, RememberedChoices(Path), this);
    if (!ImportRunner()(dialog))
        return;
    // A copy, because the dialog lives on this function's stack and is gone while the worker still
    // reads.
    const TImportChoices choices = dialog.Choices();

    // On the window's worker: millions of rows never freeze the window, the status bar shows
    // how far the read is, and Cancel or Esc stops it. Nothing changes until all is read.
    FWork->Start([this, Path, choices](TWorkContext& Context) {
        auto data = std::make_shared<TFileData>(
            ReadFileData(Path, choices, [&](std::uint64_t Done, std::uint64_t Total) {
                // The result of Report goes back to ReadFileData as the callback's answer, which
                // is how a cancel reaches the middle of a read.
                return Context.Report(static_cast<std::int64_t>(Done),
                                      static_cast<std::int64_t>(Total), "Reading: %1 of %2 bytes");
            }));
        // The window is touched only in the delivered step, never in the read itself. The shared
        // pointer keeps the data alive between the two, and ShowFile then stores it in FFiles.
        Context.Deliver([this, data] { Guarded(this, [this, data] { ShowFile(data); }); });
    });
    ShowWorking(true);
}

// Last step of opening a file, run with the data complete. The list item carries the file's index
// in FFiles as its item data, and CurrentFile relies on that link, so entries of FFiles may be
// replaced but not removed or reordered.
void TForm1::ShowFile(const std::shared_ptr<TFileData>& Data)
{
    const std::string& Path = Data->Path;
    const TImportChoices& choices = Data->Choices;
    RememberChoices(Path, choices);
    AddRecentFile(Path);
    const std::shared_ptr<TFileData>& shared = Data;
    // One entry per file: opening it again replaces its data.
    int item = -1;
    for (std::size_t i = 0; i < FFiles.size(); ++i)
        if (FFiles[i]->Path == Path) {
            // Releases the window's hold on the old data, so a pointer taken earlier from
            // CurrentFile must not be used after this.
            FFiles[i] = shared;
            item = ui->CBData->findData(static_cast<int>(i));
        }
    if (item < 0) {
        FFiles.push_back(shared);
        // With six items "Random" is at index 5; the new file takes 5 and "Random" moves to 6.
        // CBDataChange recognises the random set by its being last.
        item = ui->CBData->count() - 1; // before "Random", which stays last
        ui->CBData->insertItem(item, QString::fromStdString(shared->Name),
                               static_cast<int>(FFiles.size() - 1));
    }
    ui->CBData->setCurrentIndex(item); // from code: runs no handler
    // Called directly so that the points are loaded even when the item was already the current
    // one, as when the same file is opened again.
    CBDataChange();
}

// The list must come without the program's own name, which has no leading dash and would be taken
// for the file. Later file names are ignored, and a list of options only opens nothing.
void TForm1::OpenArguments(const QStringList& Arguments)
{
    for (const QString& a : Arguments)
        if (!a.startsWith(QLatin1Char('-'))) {
            OpenFile(a.toStdString());
            return;
        }
}

// Only items inserted by ShowFile carry an index; for the others the item data is invalid and the
// answer is null. FFiles keeps ownership of what is returned.
const TFileData* TForm1::CurrentFile() const
{
    const QVariant v = ui->CBData->currentData();
    if (!v.isValid())
        return nullptr;
    const int i = v.toInt();
    return i >= 0 && i < static_cast<int>(FFiles.size()) ? FFiles[static_cast<std::size_t>(i)].get()
                                                         : nullptr;
}

std::vector<std::string> TForm1::RecentFiles() const
{
    std::vector<std::string> files;
    for (const QString& f : QSettings().value(QStringLiteral("recent/files")).toStringList())
        files.push_back(f.toStdString());
    return files;
}

void TForm1::AddRecentFile(const std::string& Path)
{
    QStringList files = QSettings().value(QStringLiteral("recent/files")).toStringList();
    const QString path = QString::fromStdString(Path);
    // Removing the path before putting it in front keeps it from appearing twice: with A, B, C
    // stored, opening B gives B, A, C.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > MaxRecentFiles)
        files.removeLast();
    QSettings().setValue(QStringLiteral("recent/files"), files);
    FillRecentMenu();
}

void TForm1::SaveResultsClick()
{
    const std::string path =
        FileChooser()(this, true, "CSV (*.csv);;JSON report (*.json);;All files (*)");
    if (!path.empty())
        SaveResults(path);
}

// Fills one report from the tool's session and writes it in the format the name asks for. The
// report holds pointers into the session, the file data and local variables, so all of these must
// stay unchanged until the writer has returned. Raises when there is no tool, no cluster or the
// file cannot be written.
void TForm1::SaveResults(const std::string& Path)
{
    if (!ClusteringTool1 || ClusteringTool1->CurrentRoot()->Count() == 0)
        throw Exception("There is no result to save: run the clustering first");
    TClusteringSession& session = ClusteringTool1->Session();
    const TCluster* root = ClusteringTool1->CurrentRoot();
    const TRowClusters& rows = session.Rows();
    const int count = session.PointCount();
    const TFileData* file = CurrentFile();
    std::vector<std::string> names;
    std::vector<const double*> columns;
    std::size_t stride = 1;
    const bool threeD = session.Is3D();
    // Rows are matched to the file's values by position alone, so the file is used only when its
    // row count equals the result's. Otherwise the columns come from the session's own points.
    if (file && file->Rows() == count) {
        names = file->ColumnNames;
        stride = static_cast<std::size_t>(file->Columns());
        // Input is stored row by row, so each column is a start pointer plus a stride: with three
        // columns, row 2 of column 1 is Input[2 * 3 + 1], element 7.
        for (int c = 0; c < file->Columns(); ++c)
            columns.push_back(file->Input.data() + c);
    } else {
        const TClusterPoint* first = session.Provider().Points().data();
        // The stride is a whole point counted in doubles, so that stepping from one X to the next
        // also passes over the point's other members.
        stride = sizeof(TClusterPoint) / sizeof(double);
        names = {"X", "Y"};
        columns = {&first->X, &first->Y};
        if (threeD) {
            names.push_back("Z");
            columns.push_back(&first->Z);
        }
    }

    TClusterReport report;
    report.Root = root;
    report.PointCount = count;
    report.Coordinates = threeD ? 3 : 2;
    report.Rows = &rows;
    report.InputNames = names;
    report.InputColumns = columns;
    report.InputStride = stride;
    // The file's own row numbers, as the front-end gives them.
    if (file && file->Rows() == count && file->Skipped > 0)
        report.InputRows = &file->InputRows;
    std::ostringstream out;
    if (EndsWithJson(Path)) {
        // The silhouette measures every pair: beyond this many rows it would hold the window
        // for minutes.
        report.HasIndices = count <= 50000;
        // At the limit of 50000 rows there are 50000 * 49999 / 2 pairs, about 1.25 billion. From
        // 50001 rows on Quality is not called and the report is written without these figures.
        if (report.HasIndices) {
            const TClusteringSession::TQuality quality = session.Quality();
            report.DaviesBouldin = quality.DaviesBouldin;
            report.Dunn = quality.Dunn;
            report.Silhouette = quality.Silhouette;
        }
        if (session.Method() == cmHierarchical && !session.Hierarchical().Merges().empty())
            report.Merges = &session.Hierarchical().Merges();
        report.ColumnNames = names;
        // Setting values are passed as finished JSON text: names get their quotes here, while true
        // and false below go without.
        auto text = [](const std::string& T) { return '"' + T + '"'; };
        report.Settings.emplace_back("method",
                                     text(CommandName(ClusteringMethodInfo, session.Method())));
        report.Settings.emplace_back("distance",
                                     text(CommandName(DistanceMethodInfo, session.Distance())));
        // These figures belong to k-means alone. The seed comes from the window's FRunSeed, not
        // from the session.
        if (session.Method() == cmKMeans) {
            report.Inertia = session.Inertia();
            report.Passes = session.KMeans().Passes();
            report.Converged = session.KMeans().Converged();
            report.ClustersAsked = session.KMeans().NumClusters();
            report.Seed = FRunSeed;
        }
        if (file) {
            report.Settings.emplace_back("standardize",
                                         file->Choices.Standardize ? "true" : "false");
            report.Settings.emplace_back("skipMissing",
                                         file->Choices.Options.SkipMissing ? "true" : "false");
        }
        JsonReport(report, out);
    } else {
        // As the batch front-end's --csv --with-input.
        CsvReport(report, out);
    }
    // The whole output is built in memory before the file is touched, so an exception while making
    // the report leaves an existing file as it was.
    const std::string bytes = out.str();
    const QString failure =
        WriteWholeFile(QString::fromStdString(Path),
                       QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // WriteWholeFile answers with the reason of a failure, or an empty text on success. Raising
    // here also keeps "Saved" from being shown.
    if (!failure.isEmpty())
        throw Exception("Cannot save " + Path + ": " + failure.toStdString());
    ShowStatus("Saved " + FileDisplayName(Path));
}

// Qt delivers a drop only if the drag was accepted here. Only the first URL counts, here and in
// dropEvent, so the two conditions must stay alike.
void TForm1::dragEnterEvent(QDragEnterEvent* Event)
{
    const QMimeData* mime = Event->mimeData();
    if (mime && mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event)
{
    const QMimeData* mime = Event->mimeData();
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().first().isLocalFile())
        return;
    Event->acceptProposedAction();
    // Copied out now, since the mime data belongs to the drag and may not outlive this event. With
    // the window as the timer's context, the call is dropped if the window is destroyed first.
    const std::string path = mime->urls().first().toLocalFile().toStdString();
    // After the drop has ended: the import dialog is modal.
    QTimer::singleShot(0, this, [this, path] { Guarded(this, [this, path] { OpenFile(path); }); });
}

// Builds the tip from the file's values when the file matches the series, else from the plotted X
// and Y, and adds the cluster if there is a result. An index outside the series gives an empty
// text.
std::string TForm1::PointTipText(int Index) const
{
    const TChartSeries* series = CurrentSeries();
    if (!series || Index < 0 || Index >= series->PointCount())
        return {};
    const TFileData* file = CurrentFile();
    const bool fromFile = file && file->Rows() == series->PointCount();
    std::string text =
        "Row " +
        std::to_string(fromFile ? file->InputRows[static_cast<std::size_t>(Index)] : Index);
    if (fromFile) {
        for (int c = 0; c < file->Columns(); ++c)
            text += "\n" + file->ColumnNames[static_cast<std::size_t>(c)] + ": " +
                    FloatToStr(file->Input[static_cast<std::size_t>(Index) *
                                               static_cast<std::size_t>(file->Columns()) +
                                           static_cast<std::size_t>(c)]);
    } else {
        text += "\nX: " + FloatToStr(series->XValues()[Index]) +
                "\nY: " + FloatToStr(series->YValues()[Index]);
    }
    // The row table describes the points of the tool's own series, so the cluster is added only
    // while that is the series shown. The size check below covers a table shorter than the series.
    if (ClusteringTool1 && ClusteringTool1->CurrentRoot()->Count() > 0 &&
        ClusteringTool1->Series() == series) {
        const TRowClusters& rows = ClusteringTool1->Session().Rows();
        if (Index < static_cast<int>(rows.Cluster.size())) {
            const int cluster = rows.Cluster[static_cast<std::size_t>(Index)];
            text += "\nCluster: " + (cluster < 0 ? std::string("none") : std::to_string(cluster));
        }
    }
    return text;
}

// Answers the chart widget's tooltip request by measuring each point of the current series in
// screen pixels and taking the nearest. The cost grows with the number of points on every request.
bool TForm1::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ui->Chart1 && Event->type() == QEvent::ToolTip && Chart1) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const TChartSeries* series = CurrentSeries();
        int best = -1;
        long bestDistance = 7 * 7; // within a few pixels of the point
        if (series)
            for (int i = 0; i < series->PointCount(); ++i) {
                const long dx = series->XValueToScreen(series->XValues()[i]) - help->pos().x();
                const long dy = series->YValueToScreen(series->YValues()[i]) - help->pos().y();
                // Squared distances avoid a root. The comparison is strict: an offset of 5 and 4
                // gives 41 and hits, exactly 7 and 0 gives 49 and misses. Of points equally near,
                // the one with the lowest index wins.
                if (dx * dx + dy * dy < bestDistance) {
                    bestDistance = dx * dx + dy * dy;
                    best = i;
                }
            }
        if (best >= 0)
            QToolTip::showText(help->globalPos(), QString::fromStdString(PointTipText(best)),
                               ui->Chart1);
        else
            QToolTip::hideText();
        // The request counts as handled even when no point is near, so the widget does not go on
        // to show a tip of its own.
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

} // namespace vorn
