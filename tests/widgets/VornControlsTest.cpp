// The control rules: which handler runs when the user or the code changes a control, and where an
// exception leaving a handler goes.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

#include "platform/core/SysUtils.h"
#include "platform/widgets/VornControls.h"

using namespace vorn;

namespace {

// GoogleTest builds a new fixture for each test, so the count and the messages start empty.
// Controls are created as children of Form, which deletes them when it is destroyed.
struct ControlsTest : ::testing::Test {
    QWidget Form;
    int Runs = 0;
    QStringList Messages;
    TExceptionReporter Previous;

    void SetUp() override
    {
        // The reporter captures this fixture, so it must not stay installed once the fixture is
        // gone; TearDown puts the earlier one back.
        Previous = SetExceptionReporter([this](QWidget*, const QString& M) { Messages << M; });
    }
    void TearDown() override { SetExceptionReporter(std::move(Previous)); }
    // Every handler made here adds to the same counter, so a test with several controls checks the
    // sum of their runs.
    THandler Count()
    {
        return [this] { ++Runs; };
    }
};

// Three runs in all: code sets the mark, code clears it, and the click sets it again.
TEST_F(ControlsTest, CheckBoxRunsItsClickHandlerWhenCodeChangesTheMark)
{
    auto* Box = new QCheckBox("&Bounds", &Form);
    OnClick(Box, &Form, Count());
    Box->setChecked(true);
    Box->setChecked(true); // the same mark again runs nothing
    Box->setChecked(false);
    EXPECT_EQ(Runs, 2);
    Box->click();
    EXPECT_EQ(Runs, 3);
    EXPECT_TRUE(Box->isChecked());
}

TEST_F(ControlsTest, ComboBoxRunsItsChangeHandlerOnTheUsersChoiceOnly)
{
    auto* Combo = new TComboFlat(&Form);
    OnChange(Combo, &Form, Count());
    // Filling an empty combo box already moves its index from -1 to 0, so this line and the next
    // both change the selection from code, and neither may count.
    Combo->addItems({"Iris", "Random"});
    Combo->setCurrentIndex(1);
    EXPECT_EQ(Runs, 0);
    EXPECT_FALSE(Combo->isEditable());
    // Back to the first of the two items, since the Down key would have nowhere to go from the
    // last one.
    Combo->setCurrentIndex(0);
    QTest::keyClick(Combo, Qt::Key_Down);
    EXPECT_EQ(Combo->currentIndex(), 1);
    EXPECT_EQ(Runs, 1);
}

// A whole setText counts once and so does one typed key: "10" from code, then "0" at the end gives
// "100" and two runs.
TEST_F(ControlsTest, EditRunsItsChangeHandlerOnEveryChangeOfTheText)
{
    auto* Edit = new QLineEdit(&Form);
    OnChange(Edit, &Form, Count());
    Edit->setText("10");
    EXPECT_EQ(Runs, 1);
    QTest::keyClicks(Edit, "0");
    EXPECT_EQ(Runs, 2);
    EXPECT_EQ(Edit->text(), "100");
}

TEST_F(ControlsTest, ListBoxRunsItsClickHandlerForTheUserOnly)
{
    auto* List = new QListWidget(&Form);
    List->addItems({"0", "1", "2"});
    OnClick(List, &Form, Count());
    List->setCurrentRow(1);
    EXPECT_EQ(Runs, 0);
    // The list is shown and focused before it gets real input, which also gives its items the
    // positions used for the click below.
    Form.show();
    List->setFocus();
    QTest::keyClick(List, Qt::Key_Down);
    EXPECT_EQ(List->currentRow(), 2);
    EXPECT_EQ(Runs, 1);
    const QRect R = List->visualItemRect(List->item(0));
    // Item rectangles are in viewport coordinates, and the viewport, not the list itself, receives
    // the mouse events.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, R.center());
    EXPECT_EQ(List->currentRow(), 0);
    EXPECT_EQ(Runs, 2);
}

// One run for the spin box and one for the slider; setting 40 a second time changes nothing and
// adds none.
TEST_F(ControlsTest, UpDownAndTrackBarRunTheirHandlersOnEveryChange)
{
    auto* UpDown = new QSpinBox(&Form);
    auto* Track = new QSlider(&Form);
    OnChange(UpDown, &Form, Count());
    OnChange(Track, &Form, Count());
    UpDown->setValue(4);
    Track->setValue(40);
    Track->setValue(40);
    EXPECT_EQ(Runs, 2);
}

// The three clicks throw an exception with a text, a bad_alloc and a plain int. Each must be
// turned into a message inside the handler's wrapper, or the exception would come out of click()
// and end the test.
TEST_F(ControlsTest, AnExceptionLeavingAHandlerIsShownAndGoesNoFurther)
{
    auto* Button = new QPushButton("&Execute !", &Form);
    int Step = 0;
    OnClick(Button, &Form, [&] {
        ++Step;
        if (Step == 1)
            throw EConvertError("'x' is not a valid integer value");
        if (Step == 2)
            throw std::bad_alloc();
        throw 42;
    });
    Button->click();
    Button->click();
    Button->click();
    EXPECT_EQ(Messages,
              (QStringList{"'x' is not a valid integer value", "Out of memory", "Unknown error"}));
}

TEST_F(ControlsTest, LabelsGiveFocusToTheControlTheirLayoutNames)
{
    auto* Label = new QLabel("&Series:", &Form);
    auto* Combo = new TComboFlat(&Form);
    Combo->setObjectName("CBSeries");
    Label->setProperty("focusControl", "CBSeries");
    // Called once both controls exist, because the label knows its target only by object name and
    // that name has to be found under the form.
    SetAccelerators(&Form);
    EXPECT_EQ(Label->buddy(), Combo);
}

} // namespace
