// The series-pointer editor: style, visibility, 3D, sizes, depth, transparency, pattern,
// border, gradient, shadow and emboss of one pointer, applied to the pointer at once.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QSpinBox>

namespace vorn {

class TSeriesPointer;
class TButtonPen;
class TColorButton;

class TSeriesPointerEditor : public QDialog {
public:
    TSeriesPointerEditor(QWidget* Owner, TSeriesPointer& Pointer);

    TSeriesPointer& Pointer() const { return FPointer; }

    QCheckBox* CBVisible = nullptr;
    QComboBox* CBStyle = nullptr;
    QSpinBox* SEPointHorizSize = nullptr;
    QSpinBox* SEPointVertSize = nullptr;
    QCheckBox* CB3DPoint = nullptr;
    QCheckBox* CBDark3D = nullptr;
    QSpinBox* SEDepth = nullptr;
    QSpinBox* SETransparency = nullptr;
    TColorButton* BColor = nullptr;
    QPushButton* BPattern = nullptr;
    TButtonPen* BBorder = nullptr;
    QCheckBox* CBGradient = nullptr;
    TColorButton* BGradientStart = nullptr;
    TColorButton* BGradientEnd = nullptr;
    QCheckBox* CBShadow = nullptr;
    QSpinBox* SEShadowSize = nullptr;
    QCheckBox* CBEmboss = nullptr;
    QSpinBox* SEEmbossSize = nullptr;
    // Settings of a series rather than of a free pointer; a series' editor shows them.
    QCheckBox* CBColorEach = nullptr;
    QCheckBox* CBInflate = nullptr;
    // The bottom panel with "Close", shown when the editor runs as a dialog of its own.
    QFrame* PanelClose = nullptr;
    QPushButton* BClose = nullptr;

private:
    void Load();
    void Wire();
    void EnableControls();

    TSeriesPointer& FPointer;
};

// Opens the pointer editor for Pointer modally, centred on Owner (or the screen), with the
// caption "Pointer", the series-only boxes hidden and the "Close" panel shown. Answers True.
bool EditPointer(QWidget* Owner, TSeriesPointer& Pointer);

} // namespace vorn
