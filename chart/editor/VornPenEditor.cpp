/*
 * Edits a chart pen live: each control writes straight to the caller's pen, while a copy taken at
 * the start allows Cancel to undo the lot. The dialog's constructor fills the controls from the
 * pen and only then connects them. EditChartPen runs the dialog modally, and the button calls it
 * on a click, repainting its sample and telling its listener after OK. The pen is held by
 * reference or plain pointer, so it must outlive both.
 */
#include "chart/editor/VornPenEditor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "chart/canvas/VornCanvas.h"
#include "chart/editor/VornColorButton.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

// In TPenStyle order.
const char* const PenStyleLabels[] = {"Solid",        "Dash",  "Dot",         "Dash Dot",
                                      "Dash Dot Dot", "Clear", "Inside Frame"};

} // namespace

TPenEditor::TPenEditor(QWidget* Owner, TChartPen& Pen)
    : QDialog(Owner), FPen(Pen), FSaved(std::make_unique<TChartPen>())
{
    setWindowTitle(QStringLiteral("Border Editor"));
    // The copy has to be taken before a handler can change the pen, since reject restores from it.
    FSaved->Assign(Pen);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    CBVisible = new QCheckBox(QStringLiteral("&Visible"), this);
    CBVisible->setObjectName(QStringLiteral("CBVisible"));
    BColor = new TColorButton(QStringLiteral("&Color..."), this);
    BColor->setObjectName(QStringLiteral("BColor"));
    SEWidth = new QSpinBox(this);
    SEWidth->setObjectName(QStringLiteral("SEWidth"));
    SEWidth->setRange(1, 100);
    CBStyle = new TComboFlat(this);
    CBStyle->setObjectName(QStringLiteral("CBStyle"));
    // The item index is cast to TPenStyle and back, so a label must sit at the position of its
    // enum value.
    for (const char* s : PenStyleLabels)
        CBStyle->addItem(QString::fromLatin1(s));
    auto* widthLabel = new QLabel(QStringLiteral("&Width:"), this);
    auto* styleLabel = new QLabel(QStringLiteral("&Style:"), this);
    SetFocusControl(widthLabel, SEWidth);
    SetFocusControl(styleLabel, CBStyle);
    form->addRow(CBVisible, BColor);
    form->addRow(widthLabel, SEWidth);
    form->addRow(styleLabel, CBStyle);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Loaded before the handlers are wired: loading writes nothing back.
    CBVisible->setChecked(Pen.Visible());
    BColor->SetColor(Pen.Color());
    // A pen of width 0 is shown as 1, the lowest value of the box, but keeps its 0 until the user
    // changes the number.
    SEWidth->setValue(std::max(1, Pen.Width()));
    CBStyle->setCurrentIndex(static_cast<int>(Pen.Style()));
    EnableControls();

    OnClick(CBVisible, this, [this] {
        FPen.SetVisible(CBVisible->isChecked());
        EnableControls();
    });
    BColor->OnColorChange = [this](TColor c) { FPen.SetColor(c); };
    OnChange(SEWidth, this, [this] { FPen.SetWidth(SEWidth->value()); });
    OnChange(CBStyle, this, [this] {
        // A combo box without a current item reports -1, which is no pen style.
        if (CBStyle->currentIndex() >= 0)
            FPen.SetStyle(static_cast<TPenStyle>(CBStyle->currentIndex()));
    });
}

TPenEditor::~TPenEditor() = default;

void TPenEditor::EnableControls()
{
    const bool on = CBVisible->isChecked();
    BColor->setEnabled(on);
    SEWidth->setEnabled(on);
    CBStyle->setEnabled(on);
}

// Cancel, Escape and closing the window all end up here, so each of them restores the pen. The
// restore comes before the base call, so the pen is back to its old state when exec returns.
void TPenEditor::reject()
{
    Guarded(this, [this] { FPen.Assign(*FSaved); });
    QDialog::reject();
}

bool EditChartPen(QWidget* Owner, TChartPen& Pen)
{
    TPenEditor editor(Owner, Pen);
    return editor.exec() == QDialog::Accepted;
}

TButtonPen::TButtonPen(QWidget* Parent) : QPushButton(Parent)
{
    OnClick(this, this, [this] {
        if (!FPen)
            return;
        // After Cancel the pen is as it was, so there is nothing to repaint or report. OK reports
        // even if no value was changed.
        if (EditChartPen(this, *FPen)) {
            update();
            if (OnPenChanged)
                OnPenChanged();
        }
    });
}

void TButtonPen::LinkPen(TChartPen* Pen)
{
    FPen = Pen;
    update();
}

void TButtonPen::paintEvent(QPaintEvent* Event)
{
    QPushButton::paintEvent(Event);
    if (!FPen || !FPen->Visible() || FPen->Style() == psClear)
        return;
    // A sample of the pen along the bottom edge, under the caption.
    QPainter p(this);
    QPen sample(ToQColor(FPen->Color()));
    // Limited so the sample fits below the caption: a width of 10 is drawn as 3 and a width of 0
    // as 1.
    sample.setWidth(std::clamp(FPen->Width(), 1, 3));
    p.setPen(sample);
    const int y = height() - 5;
    // The line covers the middle half of the button: at 100 by 30 pixels it runs from x 25 to x 75
    // at y 25.
    p.drawLine(width() / 4, y, width() - width() / 4, y);
}

} // namespace vorn
