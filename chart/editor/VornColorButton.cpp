#include "chart/editor/VornColorButton.h"

#include <QColorDialog>
#include <QPainter>

#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

TColorButton::TPicker& Picker()
{
    static TColorButton::TPicker picker;
    return picker;
}

} // namespace

TColorButton::TColorButton(const QString& Caption, QWidget* Parent) : QPushButton(Caption, Parent)
{
    OnClick(this, this, [this] {
        TColor c = FColor;
        if (!PickColor(this, c))
            return;
        SetColor(c);
        if (OnColorChange)
            OnColorChange(c);
    });
}

void TColorButton::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

TColorButton::TPicker TColorButton::SetPicker(TPicker Value)
{
    TPicker old = std::move(Picker());
    Picker() = std::move(Value);
    return old;
}

bool TColorButton::PickColor(QWidget* Parent, TColor& Color)
{
    if (Picker())
        return Picker()(Parent, Color);
    // clNone and clDefault have no RGB of their own: the dialog starts from white then.
    const TColor start = (Color == clNone || Color == clDefault) ? clWhite : Color;
    const QColor picked = QColorDialog::getColor(ToQColor(start), Parent);
    if (!picked.isValid())
        return false;
    Color = FromQColor(picked);
    return true;
}

namespace {

// The swatch: a square on the right, 5 pixels inside the top and bottom, 6 from the edge.
int SwatchSide(int Height)
{
    return Height - 10;
}

} // namespace

// The caption stays centred: room for the swatch on both sides keeps it clear of the caption.
QSize TColorButton::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    s.rwidth() += 2 * (SwatchSide(s.height()) + 6);
    return s;
}

QSize TColorButton::minimumSizeHint() const
{
    QSize s = QPushButton::minimumSizeHint();
    s.rwidth() += 2 * (SwatchSide(sizeHint().height()) + 6);
    return s;
}

QRect TColorButton::SwatchRect() const
{
    const int h = SwatchSide(height());
    return QRect(width() - h - 6, 5, h, h);
}

void TColorButton::paintEvent(QPaintEvent* Event)
{
    QPushButton::paintEvent(Event);
    QPainter p(this);
    const QRect swatch = SwatchRect();
    p.setPen(Qt::black);
    if (FColor == clNone || FColor == clDefault)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(ToQColor(FColor));
    p.drawRect(swatch);
}

} // namespace vorn
