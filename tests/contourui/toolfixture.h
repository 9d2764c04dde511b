#pragma once
// The contour tool dialog open on a small project, driven by synthetic
// mouse and key events on its real widgets.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>

#include "ui/scriptedprompter.h"
#include "contour/cabling.h"
#include "model/vemodoc.h"

// Answers the layer name dialog by typing into it: each entry of `names`
// is typed and confirmed; an empty entry presses "返回".
class NamingPrompter : public ScriptedPrompter {
public:
    QStringList names;
    int exec(QDialog& dialog) override;
};

struct ToolFixture {
    NamingPrompter prompter;
    CVemoDoc doc;
    Layer* owner = nullptr;
    std::unique_ptr<CCabling> dialog;

    // An owner of w x h pixels at 100 pixels per inch, every pixel a
    // colour of its own.
    explicit ToolFixture(int w = 200, int h = 150);
    ~ToolFixture();

    void open(Layer* subLayer = nullptr);
    // Shows the dialog made beforehand and waits for its first pass.
    void show(QSize size = QSize(900, 540));
    CPhotoView* view() const { return dialog->view; }
    ContourSet& set() const { return *dialog->workingSet(); }

    // Where an image point lies on the window, in the left (front) or right (side) pane.
    QPoint at(double x, double y, bool side = false) const;

    void press(QPoint p, Qt::KeyboardModifiers mods = {});
    void move(QPoint p, Qt::KeyboardModifiers mods = {});
    void release(QPoint p, Qt::KeyboardModifiers mods = {});
    void click(QPoint p, Qt::KeyboardModifiers mods = {});
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}, int steps = 4);
    void doubleClick(QPoint p);
    void rightClick(QPoint p);
    void key(int key, Qt::KeyboardModifiers mods = {});
    void keyUp(int key, Qt::KeyboardModifiers mods = {});
    void wheel(QPoint p, int delta);
    // Arms a tool by clicking its entry in the pop-up menu.
    void chooseFromMenu(int command);
    void clickButton(int id);
    // Lets the worker finish and its announcements arrive.
    void settle();
};
