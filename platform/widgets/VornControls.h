#pragma once
// The desktop control rules on Qt widgets, in one place: which handler runs when the user or the
// code changes a control, and what happens to an exception that leaves a handler. Every form of
// the program wires its handlers through these functions.

#include <QComboBox>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QSlider;
class QSpinBox;
class QWidget;

namespace vorn {

using THandler = std::function<void()>;

// Shows the message of an exception that left a handler in a message box over Parent's window;
// the program goes on in the state reached before the error.
void ShowException(QWidget* Parent, const std::exception& E);
// The same for the exception being handled (call only inside a catch block): a failed allocation
// reads "Out of memory", anything that is no std::exception "Unknown error".
void ShowCurrentException(QWidget* Parent);

// Where the messages go. By default a modal message box; tests install their own reporter to
// read the text without a blocking box. Returns the previous reporter (empty: the message box).
using TExceptionReporter = std::function<void(QWidget* Parent, const QString& Message)>;
TExceptionReporter SetExceptionReporter(TExceptionReporter Reporter);

// Runs a handler; an exception that leaves it is shown and goes no further.
template <class F> void Guarded(QWidget* Parent, F&& Handler)
{
    try {
        std::forward<F>(Handler)();
    } catch (...) {
        ShowCurrentException(Parent);
    }
}

// A check box's click handler runs when the user clicks it and when code sets the mark to a new
// value (setting the same value runs nothing).
void OnClick(QCheckBox* Box, QObject* Context, THandler Handler);
// A button's click handler: the user's click (or the accelerator).
void OnClick(QAbstractButton* Button, QObject* Context, THandler Handler);
// A drop-down list's change handler runs on the user's choice only; setting the selection from
// code runs nothing.
void OnChange(QComboBox* Combo, QObject* Context, THandler Handler);
// An edit's change handler runs on every change of its text, typed or set from code.
void OnChange(QLineEdit* Edit, QObject* Context, THandler Handler);
// A list box's click handler runs when the user picks a row with the mouse or the keyboard;
// setting the row from code runs nothing.
void OnClick(QListWidget* List, QObject* Context, THandler Handler);
// An up-down's and a track bar's change handlers run on every change of the position, also from
// code.
void OnChange(QSpinBox* UpDown, QObject* Context, THandler Handler);
void OnChange(QSlider* TrackBar, QObject* Context, THandler Handler);

// Makes a label's accelerator give focus to its control (the label's buddy).
void SetFocusControl(QLabel* Label, QWidget* Control);
// For every label of Form that carries an accelerator but no buddy yet, takes the control named by
// its "focusControl" property (as a stored layout writes it) as the buddy. Buttons, check boxes,
// group boxes and page captions take "&" by themselves.
void SetAccelerators(QWidget* Form);

// A drop-down list that accepts no typing.
class TComboFlat : public QComboBox {
public:
    explicit TComboFlat(QWidget* Parent = nullptr);
};

// An up-down bound to an edit: its arrows step Position between Min and Max and write it into
// the edit as decimal text; an integer typed into the edit moves Position (other text leaves it).
class TUpDown : public QWidget {
public:
    explicit TUpDown(QWidget* Parent = nullptr);
    void SetAssociate(QLineEdit* Edit);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Clamped to Min … Max; the edit shows the new position.
    void SetPosition(int Value);

private:
    QLineEdit* FAssociate = nullptr;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
};

} // namespace vorn
