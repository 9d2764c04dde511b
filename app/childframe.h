/*
 * Declares the MDI subwindow that wraps one CVemoView, overriding close and drag-and-drop handling
 * and keeping the DocumentManager it consults before closing.
 */
#pragma once
// The window of one view inside the main frame.

#include <QMdiSubWindow>
#include <QPointer>

class CVemoView;
class DocumentManager;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CVemoView* view, DocumentManager* manager, QWidget* parent = nullptr);

    CVemoView* view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Guarded pointer: it reads null once the view is destroyed, so the frame's handlers test it
    // first.
    QPointer<CVemoView> m_view;
    DocumentManager* m_manager;
};
