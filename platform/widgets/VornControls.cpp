/*
 * Connects Qt signals to plain handlers and keeps an exception that leaves a handler from reaching
 * Qt's event loop. Each binding picks the signal that fires at the right moments for its control
 * and wraps the handler in Guarded. A caught exception passes through ShowCurrentException to
 * Report, which calls the installed reporter or opens a message box. The connections end with the
 * control or with Context, whichever goes first. TUpDown keeps a number and the text of its edit
 * in step, in both directions.
 */
#include "platform/widgets/VornControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <new>

namespace vorn {

namespace {

TExceptionReporter& Reporter()
{
    // Built on first use, so code that runs during static initialisation finds it ready. Empty
    // means the message box.
    static TExceptionReporter R;
    return R;
}

void Report(QWidget* Parent, const QString& Message)
{
    if (Reporter()) {
        Reporter()(Parent, Message);
        return;
    }
    // Without a parent the active window owns the box; if there is none either, the box has no
    // owner.
    QWidget* Owner = Parent ? Parent->window() : QApplication::activeWindow();
    QMessageBox::critical(Owner, QApplication::applicationDisplayName(), Message);
}

// The widget whose window shows a handler's message: the control itself when it is one.
QWidget* ParentOf(QObject* Control)
{
    return qobject_cast<QWidget*>(Control);
}

// Keyboard moves in a list box count as the user's choice: the filter lets the list handle a key
// press itself while a flag is up, so that the row change it causes runs the click handler.
class TListUserInput : public QObject {
public:
    // The list owns the filter as its child, so InKey stays readable for as long as the list can
    // emit signals.
    explicit TListUserInput(QListWidget* List) : QObject(List) { List->installEventFilter(this); }
    bool InKey = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress || InKey)
            return QObject::eventFilter(Watched, Event);
        InKey = true;
        // Calling event() directly bypasses the event filters and returns only after the list has
        // moved its row, so currentRowChanged is emitted while InKey is still up.
        Watched->event(Event);
        InKey = false;
        // A key the list ignores goes on to its parents (a dialog's default button).
        return Event->isAccepted();
    }
};

} // namespace

void ShowException(QWidget* Parent, const std::exception& E)
{
    Report(Parent, QString::fromUtf8(E.what()));
}

void ShowCurrentException(QWidget* Parent)
{
    try {
        // Rethrows the exception being handled to sort it by type; with none in flight this ends
        // the program. bad_alloc derives from std::exception, so its clause must come first.
        throw;
    } catch (const std::bad_alloc&) {
        Report(Parent, QStringLiteral("Out of memory"));
    } catch (const std::exception& E) {
        ShowException(Parent, E);
    } catch (...) {
        Report(Parent, QStringLiteral("Unknown error"));
    }
}

TExceptionReporter SetExceptionReporter(TExceptionReporter R)
{
    TExceptionReporter Old = std::move(Reporter());
    Reporter() = std::move(R);
    return Old;
}

// Overload resolution follows the static type: a check box passed as QAbstractButton* would get
// the clicked signal instead and miss changes made by code.
void OnClick(QCheckBox* Box, QObject* Context, THandler Handler)
{
    QObject::connect(Box, &QCheckBox::toggled, Context,
                     [Box, H = std::move(Handler)](bool) { Guarded(ParentOf(Box), H); });
}

void OnClick(QAbstractButton* Button, QObject* Context, THandler Handler)
{
    QObject::connect(Button, &QAbstractButton::clicked, Context,
                     [Button, H = std::move(Handler)](bool) { Guarded(ParentOf(Button), H); });
}

void OnChange(QComboBox* Combo, QObject* Context, THandler Handler)
{
    // activated also fires when the user picks the entry that is already current.
    QObject::connect(Combo, &QComboBox::activated, Context,
                     [Combo, H = std::move(Handler)](int) { Guarded(ParentOf(Combo), H); });
}

void OnChange(QLineEdit* Edit, QObject* Context, THandler Handler)
{
    QObject::connect(
        Edit, &QLineEdit::textChanged, Context,
        [Edit, H = std::move(Handler)](const QString&) { Guarded(ParentOf(Edit), H); });
}

void OnClick(QListWidget* List, QObject* Context, THandler Handler)
{
    // A mouse press changes the row too, but with InKey down, so only itemClicked runs the handler
    // and it does not run twice. Both connections share one handler object, and so any state it
    // carries.
    auto* Input = new TListUserInput(List);
    auto Shared = std::make_shared<THandler>(std::move(Handler));
    QObject::connect(List, &QListWidget::itemClicked, Context,
                     [List, Shared](QListWidgetItem*) { Guarded(ParentOf(List), *Shared); });
    QObject::connect(List, &QListWidget::currentRowChanged, Context, [List, Input, Shared](int) {
        if (Input->InKey)
            Guarded(ParentOf(List), *Shared);
    });
}

void OnChange(QSpinBox* UpDown, QObject* Context, THandler Handler)
{
    QObject::connect(UpDown, &QSpinBox::valueChanged, Context,
                     [UpDown, H = std::move(Handler)](int) { Guarded(ParentOf(UpDown), H); });
}

void OnChange(QSlider* TrackBar, QObject* Context, THandler Handler)
{
    QObject::connect(TrackBar, &QSlider::valueChanged, Context,
                     [TrackBar, H = std::move(Handler)](int) { Guarded(ParentOf(TrackBar), H); });
}

void SetFocusControl(QLabel* Label, QWidget* Control)
{
    Label->setBuddy(Control);
}

void SetAccelerators(QWidget* Form)
{
    for (QLabel* Label : Form->findChildren<QLabel*>()) {
        if (Label->buddy() || !Label->text().contains(QLatin1Char('&')))
            continue;
        const QString Name = Label->property("focusControl").toString();
        if (Name.isEmpty())
            continue;
        if (auto* Control = Form->findChild<QWidget*>(Name))
            Label->setBuddy(Control);
    }
}

TComboFlat::TComboFlat(QWidget* Parent) : QComboBox(Parent)
{
    setEditable(false);
}

TUpDown::TUpDown(QWidget* Parent) : QWidget(Parent)
{
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    for (const Qt::ArrowType Arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* Button = new QToolButton(this);
        Button->setArrowType(Arrow);
        Button->setAutoRepeat(true);
        // Keeps the keyboard focus where it was, for example in the edit, while the arrows are
        // clicked.
        Button->setFocusPolicy(Qt::NoFocus);
        Button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        Layout->addWidget(Button);
        const int Step = Arrow == Qt::UpArrow ? 1 : -1;
        QObject::connect(Button, &QToolButton::clicked, this,
                         [this, Step] { Guarded(this, [&] { SetPosition(FPosition + Step); }); });
    }
}

void TUpDown::SetAssociate(QLineEdit* Edit)
{
    FAssociate = Edit;
    if (!Edit)
        return;
    // Typing 500 with a range of 0 to 100 gives position 100 and leaves the text as typed; empty
    // text fails to parse and changes nothing.
    QObject::connect(Edit, &QLineEdit::textChanged, this, [this](const QString& Text) {
        bool Ok = false;
        const int V = Text.trimmed().toInt(&Ok);
        if (Ok)
            FPosition = std::clamp(V, FMin, std::max(FMin, FMax));
    });
    Edit->setText(QString::number(FPosition));
}

void TUpDown::SetMin(int Value)
{
    FMin = Value;
    SetPosition(FPosition);
}

void TUpDown::SetMax(int Value)
{
    FMax = Value;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int Value)
{
    // std::clamp requires low <= high. With Min raised to 150 while Max is still 100, the upper
    // bound becomes 150 and so does the position.
    FPosition = std::clamp(Value, FMin, std::max(FMin, FMax));
    // setText comes back through the textChanged connection, which stores the same number without
    // calling SetPosition, so there is no loop.
    if (FAssociate && FAssociate->text() != QString::number(FPosition))
        FAssociate->setText(QString::number(FPosition));
}

} // namespace vorn
