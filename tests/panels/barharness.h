#pragma once
// The layer bar on its own window, wired to one view of a project as the
// main frame wires it, with helpers that drive the tree with the mouse.

#include <QPoint>
#include <QStringList>

#include "guiharness.h"
#include "panels/mytree.h"
#include "panels/raster.h"
#include "panels/resourcetree.h"
#include "panels/setvalue.h"

class QLineEdit;
class QTreeWidgetItem;

struct BarHarness {
    ViewHarness vh;
    CResourceTree bar;

    BarHarness();

    CVemoDoc& doc() { return vh.doc; }
    CVemoView* view() { return vh.view.get(); }
    ScriptedPrompter& prompter() { return vh.prompter; }
    CMyTree* tree() { return bar.tree(); }
    CRaster* grating() { return bar.gratingPanel(); }
    CSetValue* values() { return bar.valuePanel(); }

    // The view reports that it was activated (the tree shows its project).
    void announce();
    // Makes the bar's window the active one, so that focus changes happen.
    bool activate();

    QTreeWidgetItem* item(const Layer* layer) { return tree()->itemOf(layer); }
    // A point on the item's label, clear of its check box.
    QPoint labelPoint(const QTreeWidgetItem* item);
    QPoint boxPoint(const QTreeWidgetItem* item);
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton);
    void moveHeld(QPoint p);
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton);
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) { press(p, button); release(p, button); }
    // Presses on the item's label, drags to the point and lets go there.
    void drag(const QTreeWidgetItem* from, QPoint to);
    // Below the last item.
    QPoint emptyPoint();

    // The tree's labels in display order, two spaces per level.
    QStringList treeLabels();
    // The project's layers in list order, sub-layers as "owner/name"; the
    // links are checked on the way (prev, firstLayer, lastLayer).
    QStringList order();
};

// Types into a line edit as a user would: the old text replaced.
void typeInto(QLineEdit* edit, const QString& text);
