/*
 * Builds the whole dialog and hands it to the caller without showing it. Both lists are filled
 * once from the chart, so later changes to its series or tools do not appear in them. The dialog
 * owns its widgets through their parents and frees them with itself.
 */
#include "example/ChartEditorStandIn.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "chart/series/VornTools.h"

namespace vorn {

std::unique_ptr<QDialog> CreateChartEditor(TCustomAxisPanel& Chart, TVornCustomTool* Tool,
                                           QWidget* Owner)
{
    auto editor = std::make_unique<QDialog>(Owner);
    editor->setObjectName(QStringLiteral("ChartEditor"));
    editor->setWindowTitle(QStringLiteral("Editing %1").arg(QString::fromStdString(Chart.Name())));
    auto* layout = new QVBoxLayout(editor.get());
    auto* pages = new QTabWidget(editor.get());
    layout->addWidget(pages);

    auto* series = new QListWidget(pages);
    series->setObjectName(QStringLiteral("SeriesList"));
    for (int i = 0; i < Chart.SeriesCount(); ++i)
        series->addItem(QString::fromStdString(Chart.Series(i)->DisplayName()));
    pages->addTab(series, QStringLiteral("&Series"));

    auto* tools = new QListWidget(pages);
    tools->setObjectName(QStringLiteral("ToolsList"));
    for (int i = 0; i < Chart.Tools().Count(); ++i) {
        TVornCustomTool* t = Chart.Tools()[i];
        tools->addItem(QString::fromStdString(t->ToolDescription()));
        // Each tool adds one item, so row i exists by now and belongs to tool i. A null Tool
        // matches no entry and no row is set.
        if (t == Tool)
            tools->setCurrentRow(i);
    }
    pages->addTab(tools, QStringLiteral("&Tools"));
    pages->setCurrentWidget(tools);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, editor.get());
    // Close has the reject role, so the button box emits rejected; without this connection the
    // button would leave the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::rejected, editor.get(), &QDialog::reject);
    layout->addWidget(buttons);
    editor->resize(360, 280);
    return editor;
}

} // namespace vorn
