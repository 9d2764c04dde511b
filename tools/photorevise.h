#pragma once
// The photo correction dialog: aligns the right image of a stereo pair to
// its left image by rotation, scale, shift and a vertical bend through a
// 4 x 4 grid, compared as a red-cyan overlay or side by side under guide
// lines. Only OK writes the corrected image back into the layer.

#include <QDialog>

#include "tools/memorynotice.h"
#include <QImage>

#include "tools/photocorrection.h"

class ImageFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollBar;
class QWheelEvent;
struct Layer;

class CPhotoRevise : public QDialog {
    Q_OBJECT
public:
    // Everything the dialog keeps besides its pictures, readable by tests.
    struct State {
        int viewWidth = 0, viewHeight = 0;   // one picture pane, screen pixels
        int scrollX = 0, scrollY = 0;        // image pixels; negative centres a small image
        int lastX = 0, lastY = 0;
        int shiftX = 0, shiftY = 0;
        int guideLine = 0;
        int pickedPoint = -1;
        photo::ControlGrid controlPoints{};
        int warpActive = 0;
        int sideBySide = 0;
        float rightScale = 1.0f;
        float angle = 0.0f;
        int panning = 0;
        float zoom = 1.0f;
    };

    // The layer must have a left and a right image; it is borrowed for the
    // dialog's life and changed only by OK.
    explicit CPhotoRevise(Layer& layer, QWidget* parent = nullptr);
    ~CPhotoRevise() override;

    void RebuildCorrected();
    void WarpVertical();
    void DrawView();

    const State& state() const { return s; }
    const QImage& correctedImage() const { return m_corrected; }
    const QImage& viewImage() const { return m_view; }
    QWidget* frame() const;
    QScrollBar* horizontalBar() const { return m_hbar; }
    QScrollBar* verticalBar() const { return m_vbar; }

public Q_SLOTS:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutFor(int cx, int cy, bool start);
    void fitAxis(QScrollBar* bar, int& scroll, int imageSize, int viewSize, double factor);
    void onScrollAction(bool horizontal, int action);
    void onPress(const QPoint& pos);
    void onDrag(const QPoint& pos);
    void onRelease();
    void onKeyPress(QKeyEvent* event);
    void onKeyRelease(QKeyEvent* event);
    void onWheel(QWheelEvent* event);
    void drawGrid();

    Layer& m_layer;
    const QImage& m_reference;   // the layer's left image, never changed
    int m_wL = 0, m_hL = 0;
    State s;
    QImage m_corrected;
    QImage m_grid;
    QImage m_view;
    MemoryNotice m_memory;

    ImageFrame* m_frame = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QLabel* m_keyHint = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
