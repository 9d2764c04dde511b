#pragma once
// Real widgets driven by synthetic events; questions answered by a
// scripted prompter.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QStringList>

#include <memory>

#include "ui/scriptedprompter.h"
#include "model/vemodoc.h"
#include "view/vemoview.h"

class CMainFrame;
class CVemoApp;
class DocumentManager;
class QWidget;

// One view on a project of its own, with a client area of a given size.
struct ViewHarness {
    ScriptedPrompter prompter;
    CVemoDoc doc;
    std::unique_ptr<CVemoView> view;

    explicit ViewHarness(QSize client = QSize(1000, 500));
    ~ViewHarness();

    void setClient(QSize client);
    QPoint toClient(QPointF inches) const;
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton);
    void move(QPoint p);
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton);
    void click(QPoint p) { press(p); release(p); }
    void wheel(int delta);
    // Lays the canvas out anew, renders and waits for the picture.
    void relayout();
    void command(int id);
};

// The whole program: application, main frame, document manager.
struct AppHarness {
    ScriptedPrompter prompter;
    std::unique_ptr<CVemoApp> app;
    bool started = false;

    explicit AppHarness(const QStringList& arguments = {});
    ~AppHarness();

    CMainFrame* frame() const;
    DocumentManager* docs() const;
    int windowCount() const;
};

// Runs posted events, deferred deletions of closed windows included.
void settle();

// A drop of local files on a widget.
void dropOn(QWidget* target, const QStringList& paths);
