// A window stand-in for the dialog tests: a form component that owns the clustering tool, a
// chart with a 2D and a 3D point series, the tool bound to the 2D series, and the messages that
// handlers raised (collected instead of shown in a blocking box).
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "chart/chart/VornChart.h"
#include "chart/editor/VornComponentRef.h"
#include "chart/editor/VornPenEditor.h"
#include "chart/series/VornSeries.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "platform/core/SysUtils.h"
#include "platform/widgets/VornControls.h"
#include "tool/VornClusteringTool.h"

namespace vorn {

// The options dialog's controls, found by their stored names.
struct TEditorControls {
    explicit TEditorControls(QWidget* Form)
    {
        const auto find = [Form](auto*& Field, const char* Name) {
            Field = Form->findChild<std::remove_reference_t<decltype(*Field)>*>(Name);
            if (!Field)
                ADD_FAILURE() << "no control " << Name;
        };
        find(PageControl1, "PageControl1");
        find(TabView, "TabView");
        find(TabCalculate, "TabCalculate");
        find(Label1, "Label1");
        find(Label2, "Label2");
        find(Label8, "Label8");
        find(CBSeries, "CBSeries");
        find(CBColorEach, "CBColorEach");
        find(CBBounds, "CBBounds");
        find(CBAllPoints, "CBAllPoints");
        find(BCentroids, "BCentroids");
        find(BCenters, "BCenters");
        find(Button1, "Button1");
        find(BBorder, "BBorder");
        find(TBTransp, "TBTransp");
        find(CBMethod, "CBMethod");
        find(CBDistance, "CBDistance");
        find(CBLinkage, "CBLinkage");
        find(ECount, "ECount");
        find(EQTMin, "EQTMin");
        find(EQTMax, "EQTMax");
        find(LLambda, "LLambda");
        find(ELambda, "ELambda");
        find(LDepth, "LDepth");
        find(EDepth, "EDepth");
        find(UDDepth, "UDDepth");
        find(LBClusters, "LBClusters");
        find(Memo1, "Memo1");
        find(Button4, "Button4");
    }
    QTabWidget* PageControl1;
    QWidget *TabView, *TabCalculate;
    QLabel *Label1, *Label2, *Label8, *LLambda, *LDepth;
    QComboBox *CBSeries, *CBMethod, *CBDistance, *CBLinkage;
    QCheckBox *CBColorEach, *CBBounds, *CBAllPoints;
    QPushButton *BCentroids, *BCenters, *Button1, *Button4;
    TButtonPen* BBorder;
    QSlider* TBTransp;
    QLineEdit *ECount, *EQTMin, *EQTMax, *ELambda, *EDepth;
    TUpDown* UDDepth;
    QListWidget* LBClusters;
    QPlainTextEdit* Memo1;
};

struct TXY {
    double X, Y;
};

class DialogFixture : public ::testing::Test {
protected:
    DialogFixture() : Separator('.')
    {
        RegisterClusteringTool();
        RegisterClusteringToolEditor();
        OldReporter =
            SetExceptionReporter([this](QWidget*, const QString& Message) { Messages << Message; });
        Form = std::make_unique<TComponent>(nullptr);
        Chart = std::make_unique<TChart>(nullptr);
        Chart->SetName("Chart1");
        Series2D = std::make_unique<TPointSeries>(nullptr);
        Series2D->SetName("Series1");
        Series2D->SetTitle("  Flowers 2D ");
        Series2D->XValues().SetOrder(loNone);
        Series3D = std::make_unique<TPoint3DSeries>(nullptr);
        Series3D->SetName("Series2");
        Chart->AddSeries(Series2D.get());
        Chart->AddSeries(Series3D.get());
        auto* tool = new TClusteringTool(Form.get());
        tool->SetName("ClusteringTool1");
        tool->SetParentChart(Chart.get());
        tool->SetSeries(Series2D.get());
        Tool = tool;
    }
    ~DialogFixture() override
    {
        Controls.reset();
        Editor.reset();
        Form.reset(); // frees the tool while its chart still exists
        Series3D.reset();
        Series2D.reset();
        Chart.reset();
        SetExceptionReporter(std::move(OldReporter));
    }

    void Fill(const std::vector<TXY>& Points)
    {
        Series2D->ClearPoints();
        for (const auto& p : Points)
            Series2D->AddPoint(p.X, p.Y);
        if (Tool) // as a window does: only while its reference still holds a tool
            Tool->Clear();
        Chart->Render(400, 300); // lays out the axes, so screen positions exist
    }

    // The options dialog on the tool, shown (which loads it from the tool).
    TClusteringToolEditor& ShowEditor()
    {
        Controls.reset();
        Editor = std::make_unique<TClusteringToolEditor>();
        Editor->SetTag(Tool.Get());
        Editor->show();
        return *Editor;
    }
    // The same, as the active window, so that the focus moves as the user moves it.
    TClusteringToolEditor& ShowActiveEditor()
    {
        ShowEditor();
        QApplication::setActiveWindow(Editor.get());
        if (!QTest::qWaitForWindowActive(Editor.get()))
            ADD_FAILURE() << "the dialog did not become active";
        return *Editor;
    }
    TEditorControls& Ui()
    {
        if (!Controls)
            Controls = std::make_unique<TEditorControls>(Editor.get());
        return *Controls;
    }

    TDecimalSeparatorScope Separator;
    TExceptionReporter OldReporter;
    QStringList Messages;
    std::unique_ptr<TComponent> Form;
    std::unique_ptr<TChart> Chart;
    std::unique_ptr<TPointSeries> Series2D;
    std::unique_ptr<TPoint3DSeries> Series3D;
    TVornComponentRef<TClusteringTool> Tool;
    std::unique_ptr<TClusteringToolEditor> Editor;
    std::unique_ptr<TEditorControls> Controls;
};

// Eight tight groups of four points, far from each other.
inline std::vector<TXY> EightGroups()
{
    std::vector<TXY> pts;
    for (int g = 0; g < 8; ++g)
        for (int k = 0; k < 4; ++k)
            pts.push_back({20.0 * g + 0.5 * (k & 1), 20.0 * (g % 3) + 0.5 * (k >> 1)});
    return pts;
}

// The user choosing an item of a drop-down list (code alone runs no handler).
inline void Choose(QComboBox* Combo, int Index)
{
    Combo->setCurrentIndex(Index);
    emit Combo->activated(Index);
}

// Runs Check on the modal dialog of type D once it is up, then closes it (so a test never
// hangs on a dialog it did not expect).
template <class D> void WhenModal(std::function<void(D&)> Check)
{
    QTimer::singleShot(0, [Check] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = dynamic_cast<D*>(modal)) {
            Check(*d);
            if (d->isVisible())
                d->reject();
            return;
        }
        ADD_FAILURE() << "expected modal dialog not shown";
        if (modal)
            modal->close();
    });
}

} // namespace vorn
