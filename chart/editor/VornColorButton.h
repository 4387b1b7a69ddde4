// A button that shows a colour swatch and picks a new colour with the platform's colour dialog.
#pragma once

#include <QPushButton>

#include <functional>

#include "platform/graphics/Graphics.h"

namespace vorn {

class TColorButton : public QPushButton {
public:
    explicit TColorButton(const QString& Caption, QWidget* Parent = nullptr);

    TColor Color() const { return FColor; }
    // Shows the colour on the swatch; runs no handler.
    void SetColor(TColor Value);

    // After the user picked a colour (not on Cancel).
    std::function<void(TColor)> OnColorChange;

    // How a colour is picked; the default opens QColorDialog. Tests replace it. Answers false
    // when the user cancelled.
    using TPicker = std::function<bool(QWidget* Parent, TColor& Color)>;
    static TPicker SetPicker(TPicker Picker);
    static bool PickColor(QWidget* Parent, TColor& Color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the colour is shown on the button's face.
    QRect SwatchRect() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TColor FColor = clWhite;
};

} // namespace vorn
