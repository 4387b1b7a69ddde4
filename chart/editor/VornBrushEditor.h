// The brush dialog ("Pattern Editor"): colour, fill style and the colour behind hatch lines.
// It edits the brush in place, so the chart shows each change at once; Cancel puts the brush
// back as it was.
#pragma once

#include <QDialog>
#include <QListWidget>

#include <memory>

namespace vorn {

class TChartBrush;
class TColorButton;

class TBrushEditor : public QDialog {
public:
    TBrushEditor(QWidget* Owner, TChartBrush& Brush);
    ~TBrushEditor() override;

    void reject() override;

    TColorButton* BColor = nullptr;
    QListWidget* LBStyle = nullptr;
    TColorButton* BBackColor = nullptr;

private:
    void Load();

    TChartBrush& FBrush;
    std::unique_ptr<TChartBrush> FSaved;
};

// Shows the brush dialog modally for Brush; answers whether it closed with OK.
bool EditChartBrush(QWidget* Owner, TChartBrush& Brush);

} // namespace vorn
