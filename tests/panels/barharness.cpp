/*
 * Drives the layer bar in its own window. The constructor wires the view's five signals to the
 * bar's slots and shows the bar at its fixed width. The mouse helpers build QMouseEvents and send
 * them straight to the tree's viewport, so each event is handled before the helper returns. The
 * remaining helpers read the tree's labels and walk the document's layer links.
 */
#include "barharness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidgetItemIterator>

BarHarness::BarHarness()
{
    doc().projectName = QStringLiteral("测试项目");
    CVemoView* v = view();
    QObject::connect(v, &CVemoView::viewDestroyed, &bar, &CResourceTree::viewDestroyed);
    QObject::connect(v, &CVemoView::viewActivated, &bar, &CResourceTree::viewActivated);
    QObject::connect(v, &CVemoView::layerRemoving, &bar, &CResourceTree::layerRemoving);
    QObject::connect(v, &CVemoView::layerSelected, &bar, &CResourceTree::layerSelected);
    QObject::connect(v, &CVemoView::zoomChanged, &bar, &CResourceTree::zoomChanged);
    // The height of 600 is the test's choice; the width is the bar's own constant.
    bar.resize(CResourceTree::kWidth, 600);
    bar.show();
}

void BarHarness::announce()
{
    bar.viewActivated(view());
}

// Returns false if the window does not become active within QTest's wait.
bool BarHarness::activate()
{
    bar.activateWindow();
    QApplication::setActiveWindow(&bar);
    return QTest::qWaitForWindowActive(&bar);
}

QPoint BarHarness::labelPoint(const QTreeWidgetItem* item)
{
    const QRect row = tree()->visualItemRect(item);
    const QRect box = tree()->checkBoxRect(item);
    // Twelve pixels past the check box's right edge, at the middle of the row, so a press there
    // does not toggle the box.
    return QPoint(box.right() + 12, row.center().y());
}

QPoint BarHarness::boxPoint(const QTreeWidgetItem* item)
{
    return tree()->checkBoxRect(item).center();
}

static void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is mapped from the viewport point, and sendEvent delivers the event
    // synchronously.
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void BarHarness::press(QPoint p, Qt::MouseButton button)
{
    // On a press, both the changed button and the held buttons are the same one; on a release,
    // nothing stays held.
    sendMouse(tree()->viewport(), QEvent::MouseButtonPress, p, button, button);
}

void BarHarness::moveHeld(QPoint p)
{
    // A move reports no changed button while the left one is held, which is what lets the tree
    // treat it as a drag.
    sendMouse(tree()->viewport(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}

void BarHarness::release(QPoint p, Qt::MouseButton button)
{
    sendMouse(tree()->viewport(), QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void BarHarness::drag(const QTreeWidgetItem* from, QPoint to)
{
    const QPoint start = labelPoint(from);
    press(start);
    // Past the drag distance first, as a hand would go.
    moveHeld(start + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_TRUE(tree()->isDragging());
    moveHeld(to);
    release(to);
    EXPECT_FALSE(tree()->isDragging());
    // After the release, no widget may still hold the mouse grab.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

QPoint BarHarness::emptyPoint()
{
    // A point 4 pixels above the viewport's bottom edge, which is empty only while the rows do not
    // reach that far.
    return QPoint(40, tree()->viewport()->height() - 4);
}

QStringList BarHarness::treeLabels()
{
    QStringList labels;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        // The indent is two spaces per parent; for example, a sub-layer of a top item reads "
        // name".
        labels << QString(depth * 2, QLatin1Char(' ')) + (*it)->text(0);
    }
    return labels;
}

QStringList BarHarness::order()
{
    QStringList names;
    Layer* last = nullptr;
    for (Layer* top = doc().firstLayer; top; top = top->next) {
        // A broken prev link is reported under the layer's name, but the walk goes on so the whole
        // order is still returned.
        EXPECT_EQ(top->prev, last) << top->name.toStdString();
        names << top->name;
        Layer* prevSub = nullptr;
        for (Layer* sub = top->firstChild; sub; sub = sub->next) {
            EXPECT_EQ(sub->prev, prevSub) << sub->name.toStdString();
            names << top->name + QLatin1Char('/') + sub->name;
            prevSub = sub;
        }
        last = top;
    }
    EXPECT_EQ(doc().lastLayer, last);
    return names;
}

void typeInto(QLineEdit* edit, const QString& text)
{
    // Selecting all first makes the typed text replace the old text.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
