/*
 * Shows one chart's series and tools as two checkable lists and applies each change to the chart
 * at once, so closing the dialog has nothing to commit or undo. List items carry links to the
 * objects, and handlers check that an object still belongs to the chart before they use it.
 * Selecting a tool row makes ShowToolForm swap the embedded options form. FFilling mutes the list
 * handlers while the lists are refilled or torn down. Alt+letters of the editor's own buttons are
 * worked out again whenever the controls of the embedded form may have changed.
 */
#include "chart/editor/VornChartEditor.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "chart/chart/VornChart.h"
#include "chart/editor/VornForms.h"
#include "chart/editor/VornItemLink.h"
#include "chart/editor/VornSeriesToolEditor.h"
#include "chart/series/VornSeries.h"
#include "chart/series/VornTools.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

// The replaceable question behind AskDelete, as a function-local static so that it exists at its
// first use, whatever the order in which globals are constructed. Empty means that the message box
// is used.
TChartEditor::TConfirm& Confirm()
{
    static TChartEditor::TConfirm confirm;
    return confirm;
}

// Only Yes counts as consent: closing the message box in another way keeps the tool.
bool AskDelete(QWidget* Parent, const QString& Question)
{
    if (Confirm())
        return Confirm()(Parent, Question);
    return QMessageBox::question(Parent, QStringLiteral("Delete"), Question) == QMessageBox::Yes;
}

// Falls back to the class name, so that a tool without a description still gets a readable row.
QString ToolCaption(const TVornCustomTool* Tool)
{
    const std::string d = Tool->ToolDescription();
    return QString::fromStdString(d.empty() ? Tool->ClassName() : d);
}

// The description of a registered tool class, read from a short-lived instance.
QString ToolClassCaption(const TVornToolClass* Class)
{
    // Created with no owner, so the unique_ptr alone frees the instance on return. A null result
    // falls back to the class name.
    std::unique_ptr<TVornCustomTool> probe = Class->Create(nullptr);
    const std::string d = probe ? probe->ToolDescription() : std::string();
    return QString::fromStdString(d.empty() ? Class->ClassName : d);
}

// T must be the type the list was filled with: TChartSeries for LBSeries, TVornCustomTool for
// LBTools. Answers null for a null item, which is what currentItem() gives when nothing is
// selected.
template <class T> T* ItemObject(const QListWidgetItem* Item)
{
    return Item ? LinkedObject<T>(Item->data(Qt::UserRole)) : nullptr;
}

} // namespace

TChartEditor::TChartEditor(QWidget* Owner, TCustomAxisPanel* Chart) : QDialog(Owner)
{
    // CreateForm throws for a class that is not registered, so the editor's own form is registered
    // before a tool can be selected.
    RegisterChartEditorForms();
    FChart = Chart;
    setObjectName(QStringLiteral("TChartEditor"));
    const std::string name = Chart ? Chart->Name() : std::string();
    setWindowTitle(name.empty() ? QStringLiteral("Editing Chart")
                                : QStringLiteral("Editing ") + QString::fromStdString(name));
    resize(560, 400);

    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    TabSeries = new QWidget;
    TabSeries->setObjectName(QStringLiteral("TabSeries"));
    auto* seriesLayout = new QVBoxLayout(TabSeries);
    LBSeries = new QListWidget(TabSeries);
    LBSeries->setObjectName(QStringLiteral("LBSeries"));
    seriesLayout->addWidget(LBSeries);
    PageControl->addTab(TabSeries, QStringLiteral("Series"));

    TabTools = new QWidget;
    TabTools->setObjectName(QStringLiteral("TabTools"));
    auto* toolsLayout = new QHBoxLayout(TabTools);
    auto* left = new QVBoxLayout;
    LBTools = new QListWidget(TabTools);
    LBTools->setObjectName(QStringLiteral("LBTools"));
    LBTools->setMaximumWidth(170);
    left->addWidget(LBTools);
    BAddTool = new QPushButton(QStringLiteral("&Add..."), TabTools);
    BAddTool->setObjectName(QStringLiteral("BAddTool"));
    // The caption without "&" is kept as a property, because AvoidFormAccelerators rewrites the
    // button's text and has to start from the plain words each time.
    BAddTool->setProperty("caption", QStringLiteral("Add..."));
    BDeleteTool = new QPushButton(QStringLiteral("&Delete"), TabTools);
    BDeleteTool->setObjectName(QStringLiteral("BDeleteTool"));
    BDeleteTool->setProperty("caption", QStringLiteral("Delete"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BAddTool);
    buttons->addWidget(BDeleteTool);
    left->addLayout(buttons);
    toolsLayout->addLayout(left);
    ToolOptions = new QWidget(TabTools);
    ToolOptions->setObjectName(QStringLiteral("ToolOptions"));
    ToolOptions->setMinimumSize(289, 289);
    auto* optionsLayout = new QVBoxLayout(ToolOptions);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->addWidget(ToolOptions, 1);
    PageControl->addTab(TabTools, QStringLiteral("Tools"));

    auto* close = new QDialogButtonBox(this);
    BClose = close->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
    BClose->setObjectName(QStringLiteral("BClose"));
    BClose->setProperty("caption", QStringLiteral("Close"));
    layout->addWidget(close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter anywhere closes, as Escape does; the page buttons take Enter only when focused
    // and never become the default by taking the focus.
    for (QPushButton* b : {BAddTool, BDeleteTool})
        b->setAutoDefault(false);
    BClose->setAutoDefault(false);
    BClose->setDefault(true);

    // Filled before the signals are connected; later refills rely on FFilling instead.
    FillSeries();
    FillTools();

    connect(LBSeries, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* Item) { Guarded(this, [&] { SeriesItemChanged(Item); }); });
    connect(LBTools, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* Item) { Guarded(this, [&] { ToolItemChanged(Item); }); });
    // Which page is in front decides whether the options form's letters count and whether Add and
    // Delete take letters at all.
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int) { ScheduleAccelerators(); });
    // A refill clears the list and restores the row, which would free and rebuild the options form
    // each time if it were not ignored here.
    connect(LBTools, &QListWidget::currentRowChanged, this, [this](int) {
        if (!FFilling)
            Guarded(this, [this] { ShowToolForm(); });
    });
    OnClick(BAddTool, this, [this] { BAddToolClick(); });
    OnClick(BDeleteTool, this, [this] { DeleteSelectedTool(); });
    // No row is selected yet, so no row change has set the buttons' state.
    EnableToolButtons();
}

TChartEditor::~TChartEditor()
{
    // The form goes before the editor's lists, while everything it may reach still exists; the
    // lists emptying as Qt frees them select nothing.
    FFilling = true;
    FreeToolForm();
}

// Rebuilds the list from the chart; without a chart it stays empty. Setting flags and check states
// emits itemChanged, which FFilling keeps from being taken for the user's clicks.
void TChartEditor::FillSeries()
{
    FFilling = true;
    LBSeries->clear();
    if (TCustomAxisPanel* chart = Chart()) {
        for (int i = 0; i < chart->SeriesCount(); ++i) {
            TChartSeries* s = chart->Series(i);
            if (!s->ShowInEditor())
                continue;
            auto* item = new QListWidgetItem(TSeriesToolEditor::SeriesCaption(s), LBSeries);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(s->Active() ? Qt::Checked : Qt::Unchecked);
            // Series hidden from the editor are skipped, so a row number is not a series index:
            // with the second of three hidden, row 1 is series 2. The item therefore carries the
            // object itself.
            item->setData(Qt::UserRole, ItemLink(s));
        }
    }
    FFilling = false;
}

void TChartEditor::FillTools()
{
    // Read before clear(), which takes the selection with it. If the tool is no longer listed, row
    // stays -1 and nothing is selected.
    TVornCustomTool* keep = SelectedTool();
    FFilling = true;
    LBTools->clear();
    int row = -1;
    if (TCustomAxisPanel* chart = Chart()) {
        for (TVornCustomTool* t : chart->Tools()) {
            if (!t->ShowInEditor())
                continue;
            auto* item = new QListWidgetItem(ToolCaption(t), LBTools);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(t->Active() ? Qt::Checked : Qt::Unchecked);
            item->setData(Qt::UserRole, ItemLink(t));
            if (t == keep)
                row = LBTools->count() - 1;
        }
    }
    LBTools->setCurrentRow(row);
    FFilling = false;
}

// False also for a null tool or once the chart has been freed.
bool TChartEditor::ToolStillThere(const TVornCustomTool* Tool) const
{
    const TCustomAxisPanel* chart = Chart();
    return Tool && chart && chart->Tools().IndexOf(Tool) >= 0;
}

// Answers null as well when the selected row's tool has left the chart, so callers need only one
// check.
TVornCustomTool* TChartEditor::SelectedTool() const
{
    // LBTools is null until the constructor has built the tools page.
    auto* t = ItemObject<TVornCustomTool>(LBTools ? LBTools->currentItem() : nullptr);
    return ToolStillThere(t) ? t : nullptr;
}

// Matches by object, not by position. A tool that is not listed leaves the selection as it was,
// and choosing the row that is already current emits no signal, so its form stays.
void TChartEditor::SelectTool(TVornCustomTool* Tool)
{
    PageControl->setCurrentWidget(TabTools);
    for (int i = 0; i < LBTools->count(); ++i) {
        if (ItemObject<TVornCustomTool>(LBTools->item(i)) == Tool) {
            LBTools->setCurrentRow(i); // shows its form
            return;
        }
    }
}

// Clears the pointer too, since ToolForm() and AvoidFormAccelerators read it at other times.
// Calling it without a form does nothing.
void TChartEditor::FreeToolForm()
{
    delete FToolForm;
    FToolForm = nullptr;
}

void TChartEditor::ShowToolForm()
{
    // The old form goes first, and letters and buttons are brought up to date before the early
    // returns below, so they are right even when no new form follows.
    FreeToolForm();
    AvoidFormAccelerators();
    EnableToolButtons();
    TVornCustomTool* tool = SelectedTool();
    if (!tool)
        return;
    const std::string className = tool->EditorClassName();
    if (className.empty())
        return; // a tool without options
    // Throws EClassNotFound for an unregistered class; FToolForm is still null then, and the page
    // stays empty.
    TVornForm* form = CreateForm(className, ToolOptions);
    FToolForm = form;
    // The tag must be set before the form is shown, because showing it runs FormShow. Embedding
    // also comes before show(), or the form would appear as a window of its own.
    form->SetTag(tool);
    form->EmbedInto(ToolOptions);
    form->show();
    // Watches the controls that exist now, so that eventFilter learns when one is shown, hidden,
    // enabled or disabled.
    for (QWidget* w : form->findChildren<QWidget*>())
        w->installEventFilter(this);
    AvoidFormAccelerators();
}

namespace {

// The letter a caption's "&" marks, lower case, or none.
QChar AcceleratorOf(const QString& Caption)
{
    // Stops one short of the end, so a trailing "&" marks nothing.
    for (int i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != QLatin1Char('&'))
            continue;
        if (Caption[i + 1] != QLatin1Char('&'))
            return Caption[i + 1].toLower();
        // "&&" is a literal ampersand, so both characters are skipped: "Save && &Exit" gives 'e'.
        // Without this step the second "&" would pair with the space after it.
        ++i;
    }
    return QChar();
}

// Caption with "&" before its first letter that Used does not hold; plain when each is used.
QString WithFreeAccelerator(const QString& Caption, const QString& Used)
{
    // For example, "Close" with "cl" in use becomes "Cl&ose".
    for (int i = 0; i < Caption.size(); ++i)
        if (Caption[i].isLetterOrNumber() && !Used.contains(Caption[i].toLower()))
            return QString(Caption).insert(i, QLatin1Char('&'));
    return Caption;
}

} // namespace

// Collects the letters in use, then gives the buttons theirs in a fixed order, each new letter
// counting as used for the next. With no form on the tools page this yields "&Close", "&Add..."
// and "&Delete".
void TChartEditor::AvoidFormAccelerators()
{
    FAcceleratorsPending = false;
    // The letters the shown and enabled controls of the options form take (a hidden page's
    // controls answer no Alt+letter); the editor's own buttons keep out of them and of each
    // other, so that no Alt+letter reaches two controls.
    QString used;
    if (FToolForm && PageControl->currentWidget() == TabTools) {
        const auto live = [this](const QWidget* W) {
            return W->isVisibleTo(this) && W->isEnabled();
        };
        for (QAbstractButton* b : FToolForm->findChildren<QAbstractButton*>())
            if (live(b))
                used += AcceleratorOf(b->text());
        for (QLabel* l : FToolForm->findChildren<QLabel*>())
            if (live(l) && l->buddy())
                used += AcceleratorOf(l->text());
        for (QGroupBox* g : FToolForm->findChildren<QGroupBox*>())
            if (live(g))
                used += AcceleratorOf(g->title());
        for (QTabWidget* t : FToolForm->findChildren<QTabWidget*>())
            if (live(t))
                for (int i = 0; i < t->count(); ++i)
                    used += AcceleratorOf(t->tabText(i));
    }
    // AcceleratorOf answers a null character for a text without a mark; those are dropped here.
    used.remove(QChar());
    for (QPushButton* b : {BClose, BAddTool, BDeleteTool}) {
        const QString caption = b->property("caption").toString();
        if (b != BClose && !b->isVisibleTo(this)) {
            b->setText(caption); // a hidden page's button takes no letter
            continue;
        }
        b->setText(WithFreeAccelerator(caption, used));
        used += AcceleratorOf(b->text());
    }
}

// Merges a burst of changes, such as a whole page being shown, into one pass when control returns
// to the event loop. A direct call of AvoidFormAccelerators in the meantime clears the flag, and
// the timer then does nothing.
void TChartEditor::ScheduleAccelerators()
{
    if (FAcceleratorsPending)
        return;
    FAcceleratorsPending = true;
    QTimer::singleShot(0, this, [this] {
        if (FAcceleratorsPending)
            AvoidFormAccelerators();
    });
}

// Only observes: the event still goes to the base class.
bool TChartEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    // A page of the options form shown or hidden, a control enabled or disabled: the letters
    // in use change.
    switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        ScheduleAccelerators();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Add needs a chart and at least one registered class. Delete needs a tool with an owner, the same
// condition DeleteSelectedTool checks again.
void TChartEditor::EnableToolButtons()
{
    TVornCustomTool* tool = SelectedTool();
    BAddTool->setEnabled(Chart() && !ChartToolTypes().empty());
    BDeleteTool->setEnabled(tool && tool->Owner());
}

void TChartEditor::SeriesItemChanged(QListWidgetItem* Item)
{
    if (FFilling)
        return;
    TCustomAxisPanel* chart = Chart();
    auto* s = ItemObject<TChartSeries>(Item);
    // The series has left the chart since the list was filled, so the list is refreshed instead.
    // The refill deletes Item, which must not be touched afterwards.
    if (!chart || chart->SeriesIndexOf(s) < 0) {
        FillSeries();
        return;
    }
    s->SetActive(Item->checkState() == Qt::Checked);
}

// Handles a tick in the tools list as SeriesItemChanged does for series, with the same refill when
// the tool is gone.
void TChartEditor::ToolItemChanged(QListWidgetItem* Item)
{
    if (FFilling)
        return;
    auto* t = ItemObject<TVornCustomTool>(Item);
    if (!ToolStillThere(t)) {
        FillTools();
        return;
    }
    t->SetActive(Item->checkState() == Qt::Checked);
}

// Answers null and changes nothing without a chart or for an index outside the registered classes.
TVornCustomTool* TChartEditor::AddTool(int Index)
{
    TCustomAxisPanel* chart = Chart();
    const TVornToolTypes& types = ChartToolTypes();
    if (!chart || Index < 0 || Index >= static_cast<int>(types.size()))
        return nullptr;
    // Owned by the chart from the start, so it is freed with the chart or by Delete.
    TVornCustomTool* tool = &types[static_cast<std::size_t>(Index)]->Create(*chart);
    // Must come before FillTools, which lists only what is in the chart's Tools; SelectTool in
    // turn needs the new row.
    tool->SetParentChart(chart);
    FillTools();
    SelectTool(tool);
    return tool;
}

void TChartEditor::BAddToolClick()
{
    const TVornToolTypes& types = ChartToolTypes();
    QDialog gallery(this);
    gallery.setWindowTitle(QStringLiteral("Tool Gallery"));
    auto* layout = new QVBoxLayout(&gallery);
    auto* list = new QListWidget(&gallery);
    list->setObjectName(QStringLiteral("LBGallery"));
    for (const TVornToolClass* c : types)
        list->addItem(ToolClassCaption(c));
    if (!types.empty())
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &gallery);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &gallery, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &gallery, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &gallery, &QDialog::accept);
    // Gallery rows follow the order of ChartToolTypes, so the row is the index. An empty gallery
    // gives -1, which AddTool turns down.
    if (gallery.exec() == QDialog::Accepted)
        AddTool(list->currentRow());
}

void TChartEditor::DeleteSelectedTool()
{
    TVornCustomTool* tool = SelectedTool();
    if (!tool || !tool->Owner())
        return;
    if (!AskDelete(this, QStringLiteral("Delete %1?").arg(ToolCaption(tool))))
        return;
    // The form's tag is the tool: were the form still there, freeing the tool would run its
    // TagFreed.
    FreeToolForm();
    delete tool; // leaves the chart's Tools and tells everyone who watches it
    FillTools();
    // The refill found no row for the deleted tool and left none selected, so choosing row 0 is a
    // change that shows that tool's form and updates the buttons. An empty list emits no such
    // signal, hence the direct call.
    if (LBTools->count() > 0)
        LBTools->setCurrentRow(0);
    else
        EnableToolButtons();
}

// Hands back the previous question so that a caller can restore it; an empty Value brings the
// message box back.
TChartEditor::TConfirm TChartEditor::SetConfirm(TConfirm Value)
{
    TConfirm old = std::move(Confirm());
    Confirm() = std::move(Value);
    return old;
}

// Blocks until the dialog closes. True means that it was shown, not that anything was changed.
bool EditChart(QWidget* Owner, TCustomAxisPanel* Chart)
{
    if (!Chart)
        return false;
    TChartEditor editor(Owner, Chart);
    editor.PageControl->setCurrentWidget(editor.TabSeries);
    editor.exec();
    return true;
}

// If Tool is not in the list, the tools page still opens, with no row selected.
bool EditChartTool(QWidget* Owner, TCustomAxisPanel* Chart, TVornCustomTool* Tool)
{
    if (!Chart)
        return false;
    TChartEditor editor(Owner, Chart);
    editor.SelectTool(Tool);
    editor.exec();
    return true;
}

void RegisterChartEditorForms()
{
    RegisterSeriesToolEditor();
}

} // namespace vorn
