#pragma once
// The drawing surface of the contour tool: the owner's picture with the
// front curves (or the depth profile) on the left, the result picture with
// the side curves on the right. Pen tools from a pop-up menu, anchor drags,
// offsets by mouse and arrow keys, selection for the offset ramp, wheel
// zoom about the cursor and panning with the space bar.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>

#include "contour/contourops.h"

class QAction;
class QMenu;

// What the window needs of the dialog that holds it.
class PhotoViewHost {
public:
    virtual ~PhotoViewHost() = default;
    // Redraws the depth profile into the window's profileOverlay.
    virtual void refreshProfile() = 0;
    // Asks for a new result picture after an edit.
    virtual void wakeWorker() = 0;
    virtual void showStatus(const QString& mouseText, const QString& anchorText) = 0;
    // The view radio buttons follow a side-view toggle made in the window.
    virtual void setViewChoice(int choice) = 0;
};

enum class PenTool { FreePen = 0, LineTool = 1, RectangleTool = 2, EllipseTool = 3, TrackTool = 4, SelectTool = 5 };

namespace penCmd {
constexpr int Line = 32878;
constexpr int Rectangle = 32879;
constexpr int Track = 32880;
constexpr int Ellipse = 32881;
constexpr int FreePen = 32882;
constexpr int ClearAnchors = 32884;
constexpr int Snap = 32905;
constexpr int SelectAnchors = 32932;
constexpr int ResetOffsets = 32934;
} // namespace penCmd

class CPhotoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kControlId = 201;
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 4.0f;

    CPhotoView(PhotoViewHost* host, QWidget* parent = nullptr);
    ~CPhotoView() override;

    QImage frontImage;               // the owner's left image (shared, never written here)
    QImage resultImage;              // the right pane's picture
    QImage frontOverlay, sideOverlay, profileOverlay;
    ContourSet* contour = nullptr;   // the set being edited; belongs to the dialog or a layer
    int sideView = 0;
    int scrollX = 0, scrollY = 0;
    int paneWidth = 0, paneHeight = 0;
    float zoom = 1.0f;
    QPoint lastMouse;
    QPoint pressPoint{-1, -1};
    QImage backBuffer;
    PenTool tool = PenTool::FreePen;
    int snap = 0;
    QRectF band;
    int panning = 0;

    QMenu* popupMenu() const { return m_menu; }
    QAction* menuAction(int command) const;
    // The pop-up menu's commands; false for an id it does not know.
    bool onCommand(int command);

    // The size event's work for a client area of this size.
    void layoutPanes(QSize client);
    void updateScrollRanges();
    // Scroll positions clamped to the bars' ranges.
    void scrollToClamped(int x, int y);
    void renderBackBuffer();
    // The picture a repaint shows: the back buffer with the tool's shape and the overlays.
    QImage composedPicture();
    // WM_CONTOUR_READY: a new result picture is in place.
    int onContourReady();

    // Where a mouse point lands: the pane (right or not) and the image point.
    bool inRightPane(QPoint mouse) const { return mouse.x() >= paneWidth; }
    QPointF imagePoint(QPoint mouse) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildMenu();
    void openMenu(QPoint globalPos);
    void armTool(PenTool tool, int command);
    void afterEdit();
    void refreshProfileInSideView();
    void updateAnchorText(bool wideBlanks);
    void onScrollAction(Qt::Orientation orientation, int action);
    void onScrollValue();
    void setCursorShape();
    View paneView(QPoint mouse) const { return inRightPane(mouse) ? View::Side : View::Front; }
    bool acceptsMouse() const { return !frontImage.isNull() && !resultImage.isNull() && contour; }

    PhotoViewHost* m_host;
    QMenu* m_menu = nullptr;
    bool m_settingBars = false;
    int m_wheelRest = 0;
    bool m_pressInRightPane = false;
    QString m_mouseText, m_anchorText;
};
