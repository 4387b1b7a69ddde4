/*
 * Builds a small form with one series drop-down and keeps it in step with the tool held in the
 * form's Tag. Each showing refills the list from the tool's chart, and each item carries a typed
 * pointer to its series. A user's choice travels back through that pointer, is checked against the
 * chart's current series and is then set on the tool, after which SeriesChanged lets a derived
 * form react. Controls must be bound before the form can fill its list.
 */
#include "chart/editor/VornSeriesToolEditor.h"

#include <QVBoxLayout>

#include "chart/chart/VornChart.h"
#include "chart/editor/VornItemLink.h"
#include "chart/series/VornSeries.h"
#include "chart/series/VornTools.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

TSeriesToolEditor::TSeriesToolEditor(QWidget* Owner) : TVornForm(Owner)
{
    setWindowTitle(QStringLiteral("Series Tool"));
    resize(289, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(29);
    auto* label = new QLabel(QStringLiteral("&Series:"), panel);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(8, 8, 56, 13);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* combo = new TComboFlat(panel);
    combo->setObjectName(QStringLiteral("CBSeries"));
    combo->setGeometry(70, 4, 145, 21);
    layout->addWidget(panel);
    layout->addStretch(1);
    BindSeriesControls(label, combo);
}

TSeriesToolEditor::TSeriesToolEditor(QWidget* Owner, TStoredLayout) : TVornForm(Owner) {}

void TSeriesToolEditor::BindSeriesControls(QLabel* Label, QComboBox* Series)
{
    // CBSeries is set before the handler is connected, because CBSeriesChange reads it without a
    // null check.
    CBSeries = Series;
    SetFocusControl(Label, Series);
    OnChange(CBSeries, this, [this] { CBSeriesChange(); });
}

TVornCustomToolSeries* TSeriesToolEditor::Tool() const
{
    return dynamic_cast<TVornCustomToolSeries*>(Tag());
}

QString TSeriesToolEditor::SeriesCaption(const TChartSeries* Series)
{
    const std::string title(Trim(Series->Title()));
    return QString::fromStdString(title.empty() ? Series->Name() : title);
}

void TSeriesToolEditor::FormShow()
{
    TVornCustomToolSeries* tool = Tool();
    if (!tool || !CBSeries)
        return;
    CBSeries->clear();
    CBSeries->addItem(QStringLiteral("(none)"), ItemLink<TChartSeries>(nullptr));
    // Index 0 is "(none)"; −1 leaves the box blank when the tool's series is hidden from editors.
    // With series A, hidden B and C, and the tool on C, the items are "(none)", A, C and the
    // selection ends at 2.
    int selected = tool->Series() ? -1 : 0;
    TCustomAxisPanel* chart = tool->ParentChart();
    const int count = chart ? chart->SeriesCount() : 0;
    for (int i = 0; i < count; ++i) {
        TChartSeries* s = chart->Series(i);
        if (!s->ShowInEditor())
            continue;
        CBSeries->addItem(SeriesCaption(s), ItemLink(s));
        if (s == tool->Series())
            selected = CBSeries->count() - 1;
    }
    CBSeries->setCurrentIndex(selected);
    // Hidden series count here too, so a chart with only hidden ones leaves the box enabled with
    // just "(none)".
    CBSeries->setEnabled(count > 0);
}

void TSeriesToolEditor::CBSeriesChange()
{
    TVornCustomToolSeries* tool = Tool();
    if (!tool)
        return;
    // Null stands for "(none)" and unbinds the tool below.
    auto* chosen = LinkedObject<TChartSeries>(CBSeries->currentData());
    // The list may be older than the chart's series: only a series still on the tool's chart
    // is bound; otherwise the list is filled again.
    if (chosen) {
        TCustomAxisPanel* chart = tool->ParentChart();
        if (!chart || chart->SeriesIndexOf(chosen) < 0) {
            FormShow();
            return;
        }
    }
    tool->SetSeries(chosen);
    SeriesChanged();
}

void RegisterSeriesToolEditor()
{
    RegisterFormClass("TSeriesToolEditor",
                      [](QWidget* Owner) -> TVornForm* { return new TSeriesToolEditor(Owner); });
}

} // namespace vorn
