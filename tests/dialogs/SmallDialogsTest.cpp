// The brush and pen dialogs: they edit in place, OK keeps the change and Cancel undoes it.
#include <QDialogButtonBox>
#include <QTest>

#include "DialogFixture.h"
#include "chart/canvas/VornCanvas.h"
#include "chart/editor/VornBrushEditor.h"
#include "chart/editor/VornColorButton.h"
#include "chart/editor/VornPenEditor.h"

namespace vorn {

namespace {

// Clicks the real button, so the dialog closes by its own accept or reject path. A failed
// assertion leaves only this helper; the calling test goes on.
void Press(QDialog& Dialog, QDialogButtonBox::StandardButton Which)
{
    auto* box = Dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(Which), Qt::LeftButton);
}

class SmallDialogsTest : public DialogFixture {
protected:
    SmallDialogsTest()
    {
        // Takes the place of the colour choice, which would wait for a user: each click on a
        // colour button now yields fuchsia at once.
        OldPicker = TColorButton::SetPicker([](QWidget*, TColor& C) {
            C = clFuchsia;
            return true;
        });
    }
    // The picker is shared by all colour buttons, so the previous one is put back for the tests
    // that follow.
    ~SmallDialogsTest() override { TColorButton::SetPicker(std::move(OldPicker)); }
    TColorButton::TPicker OldPicker;
};

} // namespace

TEST_F(SmallDialogsTest, BorderButtonEditsTheToolPen)
{
    ShowEditor();
    WhenModal<TPenEditor>([](TPenEditor& d) {
        EXPECT_EQ(d.windowTitle(), "Border Editor");
        d.SEWidth->setValue(3);
        Choose(d.CBStyle, psDot);
        QTest::mouseClick(d.BColor, Qt::LeftButton);
        Press(d, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(Ui().BBorder, Qt::LeftButton);
    EXPECT_EQ(Tool->Pen().Width(), 3);
    EXPECT_EQ(Tool->Pen().Style(), psDot);
    EXPECT_EQ(Tool->Pen().Color(), clFuchsia);

    // Cancel has to return to the state at this second opening, width 3 and visible, not to the
    // pen as it was before the first edit.
    WhenModal<TPenEditor>([](TPenEditor& d) {
        d.SEWidth->setValue(7);
        QTest::mouseClick(d.CBVisible, Qt::LeftButton);
        Press(d, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(Ui().BBorder, Qt::LeftButton);
    EXPECT_EQ(Tool->Pen().Width(), 3);
    EXPECT_TRUE(Tool->Pen().Visible());
}

TEST_F(SmallDialogsTest, BrushButtonEditsTheBoundsFill)
{
    ShowEditor();
    // Clears earlier repaint requests, so the one seen inside the dialog comes from the colour
    // change.
    Chart->Render(400, 300);
    WhenModal<TBrushEditor>([this](TBrushEditor& d) {
        EXPECT_EQ(d.windowTitle(), "Pattern Editor");
        EXPECT_EQ(d.LBStyle->currentRow(), bsSolid);
        QTest::mouseClick(d.BColor, Qt::LeftButton);
        // In place: the chart hears of it before OK.
        EXPECT_EQ(Tool->Brush().Color(), clFuchsia);
        EXPECT_TRUE(Chart->NeedsRepaint());
        Press(d, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(Ui().Button1, Qt::LeftButton);
    EXPECT_EQ(Tool->Brush().Color(), clWhite);

    WhenModal<TBrushEditor>([](TBrushEditor& d) {
        QTest::mouseClick(d.BBackColor, Qt::LeftButton);
        d.LBStyle->setCurrentRow(bsCross);
        // Selecting a row by code does not count as a click, so the signal is sent by hand.
        emit d.LBStyle->itemClicked(d.LBStyle->currentItem());
        Press(d, QDialogButtonBox::Ok);
    });
    QTest::mouseClick(Ui().Button1, Qt::LeftButton);
    EXPECT_EQ(Tool->Brush().Style(), bsCross);
    EXPECT_EQ(Tool->Brush().BackColor(), clFuchsia);
}

TEST_F(SmallDialogsTest, ColourButtonCaptionsStayClearOfTheSwatch)
{
    TChartBrush brush;
    TBrushEditor d(nullptr, brush);
    d.show();
    // Lets the pending layout work finish, as the widths are measured next.
    QApplication::processEvents();
    for (TColorButton* b : {d.BColor, d.BBackColor}) {
        SCOPED_TRACE(b->text().toStdString());
        // The ampersand marks the shortcut and takes no room, so it is removed before measuring. A
        // caption 40 wide on a button 100 wide ends at (100 + 40) / 2 = 70, and the swatch must
        // not begin before that.
        const int caption = b->fontMetrics().horizontalAdvance(QString(b->text()).remove('&'));
        // The caption is drawn centred.
        EXPECT_LE((b->width() + caption) / 2, b->SwatchRect().left());
    }
}

} // namespace vorn
