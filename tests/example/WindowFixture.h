// The real main window, shown headless, with the messages of its handlers collected instead of
// shown in a blocking box.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "chart/chart/VornChart.h"
#include "chart/series/VornSeries.h"
#include "chart/tree/VornTree.h"
#include "chart/widgets/VornChartWidget.h"
#include "chart/widgets/VornTreeWidget.h"
#include "example/MainForm.h"
#include "platform/widgets/VornControls.h"
#include "tool/VornClusteringTool.h"

namespace vorn::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldReporter =
            SetExceptionReporter([this](QWidget*, const QString& Message) { Messages << Message; });
        FOldRunner = TForm1::EditorRunner();
        Form = std::make_unique<TForm1>();
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        Form.reset();
        TForm1::EditorRunner() = FOldRunner;
        SetExceptionReporter(FOldReporter);
    }

    template <class W> W* Control(const char* Name) const
    {
        W* w = Form->findChild<W*>(QString::fromLatin1(Name));
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    QString Status() const { return Control<QStatusBar>("StatusBar1")->currentMessage(); }
    TVornChartWidget* ChartHost() const { return Control<TVornChartWidget>("Chart1"); }
    TVornTreeWidget* TreeHost() const { return Control<TVornTreeWidget>("Tree1"); }

    void Click(const char* Name) { QTest::mouseClick(Control<QPushButton>(Name), Qt::LeftButton); }
    // Check boxes are clicked on their indicator.
    void ClickBox(const char* Name)
    {
        auto* box = Control<QCheckBox>(Name);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    // The user picks a row of the method list.
    void PickMethod(int Row)
    {
        auto* list = Control<QListWidget>("LBMethod");
        const QRect r = list->visualItemRect(list->item(Row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The user picks an item of the data-set list with the keyboard.
    void PickDataSet(int Index)
    {
        auto* combo = Control<QComboBox>("CBData");
        combo->setFocus();
        while (combo->currentIndex() < Index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > Index)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    // "&Execute !", then the run's clustering and indices on the worker to their end.
    void Execute()
    {
        Click("Button4");
        WaitForWork();
    }
    void WaitForWork()
    {
        QApplication::processEvents();
        for (int i = 0; i < 60000 && Form->Working(); ++i)
            QTest::qWait(1);
        QApplication::processEvents();
    }
    // Clicks a tree node (the tree lays itself out first) with the given button.
    void ClickNode(TTreeNodeShape* Node, Qt::MouseButton Button = Qt::LeftButton)
    {
        Form->Tree1->Realign();
        const TPoint p =
            Form->Tree1->TreeToClient((Node->X0() + Node->X1()) / 2, (Node->Y0() + Node->Y1()) / 2);
        QTest::mouseClick(TreeHost(), Button, {}, QPoint(p.X, p.Y));
        QApplication::processEvents();
    }
    // What the chart shows now.
    QImage ChartImage()
    {
        Form->Chart1->Invalidate();
        ChartHost()->repaint();
        return ChartHost()->Image();
    }

    std::unique_ptr<TForm1> Form;
    QStringList Messages;

private:
    TExceptionReporter FOldReporter;
    TForm1::TEditorRunner FOldRunner;
};

} // namespace vorn::test
