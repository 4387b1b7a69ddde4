/*
 * Lets the user settle how a file is read before it is loaded. Inspect reads a sample, then sets
 * the layout controls, the preview and the column boxes from it; Count reads the file through with
 * the current controls and decides whether OK is enabled. A change of layout runs both, a change
 * of column or of skipping just Count. The controls themselves hold the choices, and
 * ControlOptions turns them into reader options for Count, for ChoiceChanged and for the final
 * result.
 */
#include "example/VornImportDialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "ui_VornImportDialog.h"

namespace vorn {

namespace {

struct TFileCloser {
    void operator()(std::FILE* F) const { std::fclose(F); }
};

using TFile = std::unique_ptr<std::FILE, TFileCloser>;

TFile OpenFile(const std::string& Path)
{
    TFile file(std::fopen(Path.c_str(), "rb"));
    if (!file)
        throw Exception(Path + ": " + std::strerror(errno));
    return file;
}

// Drops the rows, since Count needs just the totals the reader returns.
class TCountSink : public TCsvRowSink {
public:
    void Layout(int, const std::vector<std::string>&) override {}
    void Row(const double*, std::int64_t) override {}
};

QString ColumnTitle(const TCsvColumn& Column, int Position)
{
    if (!Column.Name.empty())
        return QString::fromStdString(Column.Name);
    return QStringLiteral("Column %1").arg(Position + 1);
}

// A column as the reader's options name it: by its header name, else by its number from 1.
std::string ColumnKey(const TCsvColumn& Column, int Position, bool Header)
{
    // For the second column, named "y", the key is "y" with a header and "2" without one.
    if (Header && !Column.Name.empty())
        return Column.Name;
    return std::to_string(Position + 1);
}

} // namespace

TImportDialog::TImportDialog(const std::string& Path,
                             const std::optional<TImportChoices>& Remembered, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TImportDialog>()), FPath(Path)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Import %1").arg(QString::fromStdString(FileDisplayName(Path))));
    // A negative size would turn into a huge number in the unsigned cast, so it is raised to 0
    // first.
    FSize = static_cast<std::uint64_t>(
        std::max<qint64>(QFileInfo(QString::fromStdString(Path)).size(), 0));
    if (Remembered) {
        try {
            // The standardize and skip boxes are set after this succeeds, so choices that no
            // longer fit the file leave them untouched.
            Inspect(Remembered->Options, false);
            ui->CBStandardize->setChecked(Remembered->Standardize);
            ui->CBSkipMissing->setChecked(Remembered->Options.SkipMissing);
        } catch (const Exception&) {
            // The file changed since: its layout is found anew.
            Inspect(TCsvOptions(), true);
        }
    } else {
        Inspect(TCsvOptions(), true);
    }
    // Must follow the restored skip box and the filled column boxes, because it reads both.
    Count();
    auto layoutChanged = [this] { ChoiceChanged(true); };
    auto columnChanged = [this] { ChoiceChanged(false); };
    // activated and clicked fire on the user's actions, not when Inspect sets the controls from
    // code. The standardize box has no connection here: it changes neither the sample nor the
    // counts.
    connect(ui->CBSeparator, &QComboBox::activated, this, layoutChanged);
    connect(ui->CBDecimalComma, &QCheckBox::clicked, this, layoutChanged);
    connect(ui->CBHeader, &QCheckBox::clicked, this, layoutChanged);
    for (QComboBox* c : {ui->CBX, ui->CBY, ui->CBZ})
        connect(c, &QComboBox::activated, this, columnChanged);
    connect(ui->CBSkipMissing, &QCheckBox::clicked, this, columnChanged);
    connect(ui->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here, where the generated Ui class is complete, as unique_ptr needs that to delete it.
TImportDialog::~TImportDialog() = default;

TCsvOptions TImportDialog::ControlOptions() const
{
    TCsvOptions o;
    o.SeparatorGiven = true;
    // The entries of the separator box must stand in the order of the TCsvSeparator values, as the
    // index is cast directly; Inspect relies on the same order the other way round.
    o.Separator = static_cast<TCsvSeparator>(ui->CBSeparator->currentIndex());
    o.DecimalComma = ui->CBDecimalComma->isChecked();
    o.Header = ui->CBHeader->isChecked() ? TCsvHeaderRule::Yes : TCsvHeaderRule::No;
    o.SkipMissing = ui->CBSkipMissing->isChecked();
    for (const QComboBox* c : {ui->CBX, ui->CBY, ui->CBZ}) {
        const QString key = c->currentData().toString();
        // The "(none: 2D)" entry of Z carries an empty key and is left out, so two keys mean 2D
        // and three mean 3D.
        if (!key.isEmpty())
            o.Columns.push_back(key.toStdString());
    }
    o.MinColumns = 2;
    o.MaxColumns = 3;
    return o;
}

TImportChoices TImportDialog::Choices() const
{
    TImportChoices c;
    c.Options = ControlOptions();
    c.Standardize = ui->CBStandardize->isChecked();
    return c;
}

void TImportDialog::Inspect(const TCsvOptions& Options, bool Detect)
{
    // The file is declared before the source and the reader that use it, so it is closed after
    // they are gone.
    TFile file = OpenFile(FPath);
    TCsvFileSource source(file.get());
    TCsvOptions sample = Options;
    sample.Columns.clear(); // the columns are chosen here
    sample.MinColumns = 2;  // X and Y at least
    // With no upper limit here, a table with more than three columns of numbers can still be shown
    // and chosen from.
    sample.MaxColumns = INT_MAX;
    TCsvReader reader(source, FPath, sample);
    const TCsvLayout& layout = reader.Layout();
    const std::vector<TCsvColumn>& columns = reader.Columns();
    // Two numeric columns at least, or the reader's own message why not.
    const std::vector<int> automatic = reader.ChosenColumns();

    // The reader is built and asked for its columns before any control changes, so a file refused
    // there leaves the dialog showing what it did before. From here on the flag makes
    // ChoiceChanged return at once.
    FFilling = true;
    FHasHeader = layout.Header;
    ui->CBSeparator->setCurrentIndex(static_cast<int>(layout.Separator));
    ui->CBDecimalComma->setChecked(layout.DecimalComma);
    ui->CBHeader->setChecked(layout.Header);
    if (layout.RowNameColumn >= 0)
        ui->LRowNames->setText(
            QStringLiteral("Row names: %1")
                .arg(ColumnTitle(columns[static_cast<std::size_t>(layout.RowNameColumn)],
                                 layout.RowNameColumn)));
    else
        ui->LRowNames->setText(QStringLiteral("No row names"));

    ui->Preview->clear();
    ui->Preview->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (std::size_t i = 0; i < columns.size(); ++i)
        titles << ColumnTitle(columns[i], static_cast<int>(i));
    ui->Preview->setHorizontalHeaderLabels(titles);
    const auto& rows = reader.PreviewRows();
    ui->Preview->setRowCount(static_cast<int>(rows.size()));
    // Rows may differ in length: a short one leaves its last cells empty, and cells beyond the
    // known columns are not shown.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < columns.size(); ++c)
            ui->Preview->setItem(static_cast<int>(r), static_cast<int>(c),
                                 new QTableWidgetItem(QString::fromStdString(rows[r][c])));
    ui->Preview->resizeColumnsToContents();

    // The previous picks by key, else the remembered ones, else the reader's own choice.
    std::vector<std::string> wanted = Options.Columns;
    // The boxes' current keys have to be collected before the boxes are cleared below.
    if (!Detect && wanted.empty())
        for (const QComboBox* c : {ui->CBX, ui->CBY, ui->CBZ})
            if (!c->currentData().toString().isEmpty())
                wanted.push_back(c->currentData().toString().toStdString());
    std::vector<std::string> keys;
    for (QComboBox* c : {ui->CBX, ui->CBY, ui->CBZ})
        c->clear();
    // Sits at index 0 of Z alone, so the first numeric column is entry 0 in X and Y but entry 1 in
    // Z.
    ui->CBZ->addItem(QStringLiteral("(none: 2D)"), QString());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].Kind != TCsvColumnKind::Number)
            continue;
        const std::string key = ColumnKey(columns[i], static_cast<int>(i), layout.Header);
        keys.push_back(key);
        for (QComboBox* c : {ui->CBX, ui->CBY, ui->CBZ})
            c->addItem(ColumnTitle(columns[i], static_cast<int>(i)), QString::fromStdString(key));
    }
    // Selects the wanted key of a slot, or the fallback when the slot has no key or the key is not
    // among the numeric columns. With wanted keys "a" and "b", Z has no third key and falls back
    // to entry 0, which is 2D.
    auto pick = [&](QComboBox* Box, std::size_t Slot, int Fallback) {
        int index = -1;
        if (Slot < wanted.size())
            index = Box->findData(QString::fromStdString(wanted[Slot]));
        if (index < 0)
            index = Fallback;
        // Keeps the fallback inside the list: a box with one entry gets 0 instead of 1, and an
        // empty box gets -1, no selection.
        Box->setCurrentIndex(std::min(index, Box->count() - 1));
    };
    const bool known = !wanted.empty();
    pick(ui->CBX, 0, 0);
    pick(ui->CBY, 1, 1);
    pick(ui->CBZ, 2, 0);
    if (!known && automatic.size() >= 2) {
        // The reader's own choice: the first two columns of numbers that are not row names.
        auto select = [&](QComboBox* Box, int Position) {
            const std::string key =
                ColumnKey(columns[static_cast<std::size_t>(Position)], Position, layout.Header);
            // The reader gives positions among all columns while the boxes list just the numeric
            // ones, so the entry is looked up by key. A key that is not found selects entry 0.
            Box->setCurrentIndex(std::max(Box->findData(QString::fromStdString(key)), 0));
        };
        select(ui->CBX, automatic[0]);
        select(ui->CBY, automatic[1]);
    }
    FFilling = false;
}

void TImportDialog::Count()
{
    QPushButton* ok = ui->Buttons->button(QDialogButtonBox::Ok);
    // -1 stands for "not counted" and remains when the file is too large or the read fails.
    FRows = FMissing = -1;
    ui->CBSkipMissing->setEnabled(true);
    // A file of exactly 64 MiB is still counted. Above that OK is enabled without a count, so rows
    // with missing values can first turn up in the actual read.
    if (FSize > CountLimit) {
        ui->LRows->setText(QStringLiteral("The rows are counted as the file is read."));
        ok->setEnabled(true);
        return;
    }
    try {
        TFile file = OpenFile(FPath);
        TCsvFileSource source(file.get());
        TCsvOptions o = ControlOptions();
        // Set whatever the box says, so that rows with missing values are left out and counted in
        // Skipped. The box itself is taken into account below, for OK and the text.
        o.SkipMissing = true;
        TCsvReader reader(source, FPath, o);
        TCountSink sink;
        const TCsvReadResult result = reader.Read(sink);
        FRows = result.Rows;
        FMissing = result.Skipped;
    } catch (const Exception& e) {
        ui->LRows->setText(QString::fromStdString(e.Message()));
        ok->setEnabled(false);
        return;
    }
    // With 97 complete rows and 3 with gaps, OK waits until the skip box is checked; with no
    // complete row it stays off in either case.
    ok->setEnabled(FRows > 0 && (FMissing == 0 || ui->CBSkipMissing->isChecked()));
    // Without missing values the box has nothing to decide; it is disabled but keeps its check
    // mark.
    ui->CBSkipMissing->setEnabled(FMissing > 0);
    const QString rows = QString::fromStdString(RowsText(FRows));
    const QString missing = QString::fromStdString(RowsText(FMissing));
    if (FMissing == 0)
        ui->LRows->setText(QStringLiteral("%1 will be read.").arg(rows));
    else if (ui->CBSkipMissing->isChecked())
        ui->LRows->setText(
            QStringLiteral("%1 will be read; %2 with missing values left out.").arg(rows, missing));
    else
        ui->LRows->setText(QStringLiteral("%1 with missing values in the chosen columns: skip "
                                          "them to read the other %2.")
                               .arg(missing, rows));
}

void TImportDialog::ChoiceChanged(bool Layout)
{
    // Stops a control that is being filled from starting another read in the middle of Inspect.
    if (FFilling)
        return;
    if (Layout) {
        try {
            TCsvOptions o = ControlOptions();
            o.Columns.clear();
            if (ui->CBHeader->isChecked() != FHasHeader)
                o.Columns.clear(); // the keys change from names to numbers
            Inspect(o, true);
        } catch (const Exception& e) {
            // Returns without counting, so the reader's message stays visible and OK stays off
            // until a later change reaches Count.
            ui->LRows->setText(QString::fromStdString(e.Message()));
            ui->Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
            return;
        }
    }
    // Runs after Inspect because a new layout may have changed the columns that are counted.
    Count();
}

} // namespace vorn
