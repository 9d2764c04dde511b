#pragma once
// The main view of a project: the composite picture at 72 dots per inch,
// shown at `zoom`, centred or scrolled, with the current layer's frame and
// handles; mouse selection, moving and resizing; the view's commands.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QPointer>

#include <atomic>
#include <memory>

#include "colour/proof.h"
#include "model/layer.h"
#include "view/viewgeometry.h"

class CVemoDoc;
namespace render { class WarpCache; }
namespace undo { class Recorder; }
class QProgressBar;
class QTimer;
class QThread;

class CVemoView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CVemoView(CVemoDoc* doc, QWidget* parent = nullptr);
    ~CVemoView() override;

    CVemoDoc* document() const { return m_doc; }

    Layer* currentLayer = nullptr;
    int dragMode = viewgeo::Drag::None;
    int quietFocus = 0;
    float zoom = 1.0f;
    QImage composite;          // null until the first layout with creation
    int originY = 0;
    int originX = 0;
    int showLeft = 1;   // which of the two views; the red-cyan mode keeps it
    bool showDepthMap = false;   // the current layer's depth map laid over the picture
    // 印刷色预览: the picture as the chosen press prints it; null while off.
    std::shared_ptr<const colour::Proof> printProof;
    QPoint downPoint;
    viewgeo::RectF downRect;

    // Remakes the composite (with create) and places the picture. False
    // when the composite could not be made.
    bool LayoutCanvas(bool create);
    // What the view shows. The red-cyan view is a mode of its own: every
    // later rendering (after an edit or a dialog) renders it again.
    enum ViewMode { LeftMode, RightMode, AnaglyphMode };
    ViewMode viewMode() const;

    // Renders the composite again in the current mode, then repaints.
    void Recompose();
    // Repaints from the stored composite.
    void PaintView();
    // The client picture PaintView shows: grey, the zoomed composite, the frame.
    QImage backBuffer() const;

    int HitHandle(const QPointF& p) const;
    // Selects the topmost drawn layer under the canvas point; 9 when one
    // was hit, 0 when the selection was cleared.
    int HitLayer(const QPointF& p);
    void ScaleSubLayers(Layer* layer, const viewgeo::RectF& old);
    void ScaleAllLayers(float a, float b);

    // The zoom and layout a project gets after it was loaded or saved whole.
    // A project just opened that would fill less than a quarter of the
    // window is shown whole at once (opened).
    void afterLoad(bool opened = false);
    // Shows the whole canvas (at fitZoom()) when at the present zoom it would
    // cover less than a quarter of the client area; the caller lays out.
    bool fitIfSmall();
    // The largest zoom at which the whole canvas fits the client area.
    float fitZoom() const;
    // Shows the whole canvas at fitZoom().
    void zoomToFit();

    // The selection as the layer bar sets it; repaints.
    void setCurrentLayer(Layer* layer);

    // Rendering happens on a worker; these tell whether one is running and
    // wait for it (the result is shown when this returns).
    bool isRendering() const;
    void finishRendering();

    // The view's commands; false when the view has no handler for the id.
    bool OnCommand(int id);
    // Zoom at which the view shows the canvas; tells the panels.
    void setZoom(float z);
    // Files dropped on the view (or handed on by its frame).
    void dropFiles(const QStringList& paths);

    // Every open view of a project forgets a layer that is about to go.
    static void forgetLayer(const CVemoDoc* doc, const Layer* layer);

    // The project was put back into an earlier or later state (undo, redo):
    // a selection that left the tree is dropped, the picture is made again.
    void documentRestored();

Q_SIGNALS:
    // The notifications the layer panels follow.
    void viewDestroyed(CVemoView* view);     // 0
    void viewActivated(CVemoView* view);     // 1
    void layerRemoving(Layer* layer);        // 2
    void layerSelected(Layer* layer);        // 4
    void zoomChanged(int percent);           // 6
    void viewModeChanged(int mode);          // a ViewMode
    // Project files dropped on the view: the window opens them.
    void openRequested(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class RenderMode { Left, Right, Anaglyph };
    struct RenderResult;

    void startRender(RenderMode mode);
    void applyRender(quint64 generation);
    void cancelRenders();
    void updateProgress();
    void syncOrigins();

    // Commands (viewcommands.cpp).
    void onLeftView();
    void onRightView();
    void onAnaglyphView();
    void setViewMode(ViewMode mode);
    void onDelete();
    void onFitToGrating();
    void onSwap();
    void onExtendEdges();
    void onSplitPair();
    void onPhotoCorrection();
    void onContourTool();
    void onLocalPatch();
    void onKeyTransparent();
    void onKeyBlue();
    void onExportLayer(bool left);
    void onExportAnaglyph();
    void onExportPair();
    // The selected layer's place (layercommands.cpp).
    bool layerCommand(int id);
    void onRestack(int where, const QString& name);
    void nudge(int dx, int dy);
    bool copyLayer();
    void pasteLayer();

    CVemoDoc* m_doc;
    // A mouse drag is one step of the project's history.
    std::unique_ptr<undo::Recorder> m_dragStep;
    viewgeo::Placement m_placement;
    bool m_compositeFailed = false;
    bool m_anaglyph = false;

    // Rendering off the user-interface thread.
    quint64 m_generation = 0;
    std::shared_ptr<RenderResult> m_pending;
    QList<QPointer<QThread>> m_workers;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<std::atomic<int>> m_done, m_total;
    // Contour warps of the last drawings, for the next ones.
    std::shared_ptr<render::WarpCache> m_warps;
    QProgressBar* m_progress = nullptr;
    QTimer* m_progressTimer = nullptr;
    int m_progressTicks = 0;
};
