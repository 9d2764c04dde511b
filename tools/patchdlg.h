#pragma once
// The local patch dialog: edits a copy of a layer's picture with a round
// soft brush that clones from a Ctrl+clicked source, erases (by the brush or
// by a picked key colour) or moves the alpha towards a level. The pixel
// work runs on a worker thread; the dialog draws the picture zoomed over a
// checkerboard so that transparent parts show. Given a stereo pair, it edits
// copies of both pictures, one at a time, chosen with 左图 / 右图; each keeps
// its edits while the other is shown.

#include <QDialog>

#include "tools/memorynotice.h"
#include <QImage>
#include <QRgb>

#include <memory>

#include "tools/patchworker.h"

class ImageFrame;
class QAbstractButton;
class QButtonGroup;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;
class QScrollBar;
class QSlider;
class QWheelEvent;

class CPatch : public QDialog {
    Q_OBJECT
public:
    enum Mode { PatchMode = 0, EraseMode = 1, TransparentMode = 2 };
    enum Interaction { None = 0, Pressed = 1, CloneReady = 3, Panning = 5 };
    enum Picture { LeftPicture = 0, RightPicture = 1 };

    // Everything the dialog keeps besides its pictures, readable by tests.
    struct State {
        float zoom = 1.0f;
        int brushX = 0, brushY = 0;          // picture-area coordinates
        int crossX = 0, crossY = 0;
        int scrollX = 0, scrollY = 0;        // zoomed pixels; negative centres a small picture
        int viewWidth = 0, viewHeight = 0;
        int anchorX = -1, anchorY = -1;      // content coordinates (area plus scroll)
        int sourceX = -1, sourceY = -1;
        int panX = 0, panY = 0;
        int state = None;
        int mode = PatchMode;
        int level = 255;
        QRgb keyColour = 0;
        int tolerance = 20;
    };

    // Takes the picture to edit (a copy of the layer's left image).
    explicit CPatch(QImage image, QWidget* parent = nullptr);
    // Takes both pictures of a pair; a null right picture offers the left
    // one only, as above.
    CPatch(QImage left, QImage right, QWidget* parent = nullptr);
    ~CPatch() override;

    // An edited picture; complete once the dialog has ended.
    const QImage& image(int picture = LeftPicture) const { return m_pictures[picture]; }
    // Whether the brush has been used on the picture.
    bool edited(int picture) const { return m_edited[picture]; }
    bool hasRightPicture() const { return !m_pictures[RightPicture].isNull(); }
    // The picture the brush works on now.
    int picture() const { return m_current; }

    void Redraw(bool full);
    void Present();

    const State& state() const { return s; }
    // The worker's brush size in image pixels, once it is idle.
    int brushSize();
    QWidget* frame() const;
    QSlider* slider() const { return m_slider; }
    QAbstractButton* toleranceButton() const { return m_toleranceButton; }
    QAbstractButton* levelButton() const { return m_levelButton; }
    QAbstractButton* modeButton(int mode) const;
    // Null without a right picture.
    QAbstractButton* pictureButton(int picture) const;
    QLabel* readOut() const { return m_readOut; }
    const QImage& viewImage() const { return m_view; }

public Q_SLOTS:
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutFor(int cx, int cy);
    void centre();
    // Puts a worker on the current picture; false when it could not copy it.
    bool startWorker();
    void showPicture(int picture);
    QImage& current() { return m_pictures[m_current]; }
    const QImage& current() const { return m_pictures[m_current]; }
    void setScrollBars();
    void onScrollAction(bool horizontal, int action);
    void onPress(QMouseEvent* event);
    void onMove(QMouseEvent* event);
    bool onKeyPress(QKeyEvent* event);
    void onKeyRelease(QKeyEvent* event);
    void onWheel(QWheelEvent* event);
    void setMode(int mode);
    void openSlider(int mode);
    void writeReadOut(int x, int y);
    void setFrameCursor(int id);
    void drawCross(QPainter& p);
    void issue(PatchWorker::Command command);
    bool insideArea(int x, int y) const;
    PatchWorker::Inputs inputs() const;

    QImage m_pictures[2];
    bool m_edited[2] = {false, false};
    int m_current = LeftPicture;
    bool m_ended = false;
    QImage m_view;
    QImage m_checker;
    State s;
    std::unique_ptr<PatchWorker> m_worker;
    MemoryNotice m_memory;

    ImageFrame* m_frame = nullptr;
    QButtonGroup* m_modes = nullptr;
    QButtonGroup* m_pictureChoice = nullptr;
    QAbstractButton* m_toleranceButton = nullptr;
    QAbstractButton* m_levelButton = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_keyHint = nullptr;
    QLabel* m_readOut = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
