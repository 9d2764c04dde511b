#pragma once
// The contour tool dialog "布线操作窗口": contours are drawn on a layer's
// picture and regions of it separated into sub-layers with their own
// relief. A worker thread keeps the right pane's picture (and the selected
// sub-layer's separated images) up to date while the user edits.

#include <QDialog>
#include <QString>

#include <memory>

#include "contour/contourworker.h"
#include "contour/photoview.h"
#include "model/layer.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CCabling : public QDialog, public PhotoViewHost {
    Q_OBJECT
public:
    static constexpr int kDialogId = 144;
    static constexpr int kSeparateButton = 1049;
    static constexpr int kClearButton = 1050;
    static constexpr int kExitButton = 2;
    static constexpr int kSubLayerList = 1052;
    static constexpr int kMouseText = 1038;
    static constexpr int kAnchorText = 1039;
    static constexpr int kFrontRadio = 1014;
    static constexpr int kSideRadio = 1015;
    static constexpr int kTopRow = 40;   // pixels above the editing window

    // `owner` is the layer whose picture is contoured; `subLayer` is null or
    // one of its sub-layers, to be edited first.
    CCabling(Layer* owner, Layer* subLayer, QWidget* parent = nullptr);
    ~CCabling() override;

    // False when the result picture could not be made (the user was told).
    bool isReady() const { return m_ready; }
    // Whether a separation added a sub-layer to the owner.
    bool layersAdded() const { return m_layersAdded; }

    QComboBox* subLayerList = nullptr;
    int viewChoice = 0;
    QString mouseText, anchorText;
    CPhotoView* view = nullptr;
    Layer* owner;
    Layer* subLayer;
    int workerWaiting() const { return m_worker.workerWaiting(); }
    const ContourWorker& worker() const { return m_worker; }
    // The set being edited: the selected sub-layer's, or the dialog's own.
    ContourSet* workingSet() const;

    // PhotoViewHost
    void refreshProfile() override;
    void wakeWorker() override;
    void showStatus(const QString& mouse, const QString& anchor) override;
    void setViewChoice(int choice) override;

    // The dialog's commands.
    void onSeparate();
    void onClear();
    void onSubLayerChosen(int index);
    void onViewChoice();

    // The dialog ends ("退出", Escape, Enter, the close box).
    void done(int result) override;

    // Waits until the worker is idle and takes its last outcome over, so
    // that a command sees the layers as the finished pass left them.
    void settleWorker();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls(QSize client);
    void enterSubLayer(Layer* sub);
    void startNewContour();
    void addListEntry(Layer* layer);
    void selectListEntry(const Layer* layer);
    void takeOverResult(bool report);
    void onContourReady();
    void reportSeparation(int result, bool preview);
    void endWorker();
    double dpiX() const;
    double dpiY() const;

    ContourWorker m_worker;
    std::unique_ptr<ContourSet> m_ownSet;   // the working set while no sub-layer is selected
    QPushButton* m_separate = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_mouseLabel = nullptr;
    QLabel* m_anchorLabel = nullptr;
    QRadioButton* m_front = nullptr;
    QRadioButton* m_side = nullptr;
    QButtonGroup* m_viewGroup = nullptr;
    bool m_ready = false;
    bool m_layersAdded = false;
    bool m_filling = false;
    bool m_ended = false;
};

// The view command "布线": opens the dialog modally on `owner` (and
// `subLayer`, if any). False when it could not open.
bool runContourTool(QWidget* parent, Layer& owner, Layer* subLayer, bool* layersAdded = nullptr);
