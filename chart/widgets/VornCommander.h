// The chart toolbar: mode buttons that make dragging on the chart rotate, move, zoom or deepen
// its 3D view, a 3D switch that follows the chart's View3D, and the chart editor, printing,
// copying and saving.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QToolButton;

namespace vorn {

class TCustomAxisPanel;

// What a left drag on the bound chart does.
enum TCommanderMode { tcmNormal, tcmRotate, tcmMove, tcmZoom, tcmDepth };

class TVornCommander : public QWidget {
public:
    explicit TVornCommander(QWidget* Parent = nullptr);
    ~TVornCommander() override;

    // The chart the toolbar works on (not owned; null to unbind). A chart destroyed first
    // unbinds itself.
    TCustomAxisPanel* Panel() const { return FPanel; }
    void SetPanel(TCustomAxisPanel* Value);

    TCommanderMode Mode() const { return FMode; }
    void SetMode(TCommanderMode Value);
    // What the current mode does, as the label shows it.
    static QString ModeText(TCommanderMode Mode);
    // The part of the mode text the label has room for (all of it, or its start and "…"); the
    // label's tool tip holds the whole text.
    QString ShownModeText() const;

    // The chart editor: the owner sets what the "Edit" button opens for the bound chart.
    std::function<void(TCustomAxisPanel& Chart)> OnEditChart;
    // What "Reset" does for the bound chart; without a handler the axes' zoom is undone,
    // the 3D view goes back to the view's defaults and the box is fitted inside the chart.
    std::function<void(TCustomAxisPanel& Chart)> OnResetView;

    // What the buttons do (they run these; exceptions are shown by the buttons' handler).
    void CopyToClipboard();
    void SaveToFile(const QString& FileName);
    void Print();
    void Save();
    void EditChart();
    void ResetView();

    QAbstractButton* ModeButton(TCommanderMode Mode) const;
    QToolButton* Button3D() const { return FButton3D; }
    QToolButton* ButtonResetView() const { return FButtonResetView; }
    QToolButton* ButtonEdit() const { return FButtonEdit; }
    QToolButton* ButtonPrint() const { return FButtonPrint; }
    QToolButton* ButtonCopy() const { return FButtonCopy; }
    QToolButton* ButtonSave() const { return FButtonSave; }
    QLabel* Label() const { return FLabel; }

private:
    class TDragTool;
    class TLink;

    void Bind();
    void Unbind();
    void ViewChanged();
    void UpdateControls();

    TCustomAxisPanel* FPanel = nullptr;
    std::unique_ptr<TDragTool> FTool;
    std::unique_ptr<TLink> FLink;
    std::function<void()> FPreviousViewChanged; // the chart's handler before ours, called on
    TCommanderMode FMode = tcmNormal;
    QButtonGroup* FModes = nullptr;
    QToolButton* FButton3D = nullptr;
    QToolButton* FButtonResetView = nullptr;
    QToolButton* FButtonEdit = nullptr;
    QToolButton* FButtonPrint = nullptr;
    QToolButton* FButtonCopy = nullptr;
    QToolButton* FButtonSave = nullptr;
    QLabel* FLabel = nullptr;
};

} // namespace vorn
