// The pen dialog ("Border Editor": colour, width, style, visibility) and the button that opens
// it for one pen and shows that pen on its face. The dialog edits the pen in place; Cancel puts
// the pen back as it was.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>

namespace vorn {

class TChartPen;
class TColorButton;

class TPenEditor : public QDialog {
public:
    TPenEditor(QWidget* Owner, TChartPen& Pen);
    ~TPenEditor() override;

    void reject() override;

    QCheckBox* CBVisible = nullptr;
    TColorButton* BColor = nullptr;
    QSpinBox* SEWidth = nullptr;
    QComboBox* CBStyle = nullptr;

private:
    void EnableControls();

    TChartPen& FPen;
    std::unique_ptr<TChartPen> FSaved;
};

// Shows the pen dialog modally for Pen; answers whether it closed with OK.
bool EditChartPen(QWidget* Owner, TChartPen& Pen);

// A button linked to a pen: a click opens the pen dialog for it, and its face shows the pen.
class TButtonPen : public QPushButton {
public:
    explicit TButtonPen(QWidget* Parent = nullptr);

    TChartPen* LinkedPen() const { return FPen; }
    // Not owned; null unlinks (a click then does nothing). The owner of the pen unlinks it
    // before the pen goes.
    void LinkPen(TChartPen* Pen);

    // After the dialog closed with OK.
    std::function<void()> OnPenChanged;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TChartPen* FPen = nullptr;
};

} // namespace vorn
