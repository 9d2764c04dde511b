/*
 * Drives the contour dialog CCabling from tests. The fixture builds an owner layer in its own
 * document. open creates the dialog on that owner, and show waits for the window and the dialog's
 * first pass. The input helpers turn image coordinates from at() into synthetic mouse and wheel
 * events on the photo view's viewport, and key events on the view. NamingPrompter steps in for the
 * area-naming dialog and types queued names into it instead of answering from its script. Before
 * reading results after an action, a test calls settle: it lets the worker finish, then delivers
 * pending events.
 */
#include "toolfixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "fixtures.h"
#include "ui/areaname.h"

// Each CAreaName dialog takes the front entry of names, in order. Any other dialog, or any dialog
// once names is empty, gets the scripted answer instead.
int NamingPrompter::exec(QDialog& dialog)
{
    auto* naming = qobject_cast<CAreaName*>(&dialog);
    if (!naming || names.isEmpty())
        return ScriptedPrompter::exec(dialog);
    // Scripting Rejected lets the base call record the dialog without accepting it. Its return
    // value is dropped; the result comes from the button clicked below.
    ScriptedPrompter::answerDialog(QDialog::Rejected);
    ScriptedPrompter::exec(dialog);   // recorded like any other dialog
    const QString name = names.takeFirst();
    dialog.show();
    if (name.isEmpty()) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button2")), Qt::LeftButton);
    } else {
        naming->nameEdit()->clear();
        QTest::keyClicks(naming->nameEdit(), name);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("button1")), Qt::LeftButton);
    }
    return dialog.result();
}

ToolFixture::ToolFixture(int w, int h)
{
    currentOffset = 0;
    // Dividing by 100 gives inches, so the default 200 × 150 pixels make a 2 × 1.5 inch owner.
    owner = addTop(doc, QStringLiteral("owner"), QRectF(0, 0, w / 100.0, h / 100.0), coordImage(w, h));
}

ToolFixture::~ToolFixture()
{
    dialog.reset();
}

void ToolFixture::open(Layer* subLayer)
{
    dialog = std::make_unique<CCabling>(owner, subLayer);
    show();
}

void ToolFixture::show(QSize size)
{
    dialog->resize(size);
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    settle();
}

QPoint ToolFixture::at(double x, double y, bool side) const
{
    const CPhotoView* v = view();
    // Image coordinates are multiplied by zoom, reduced by the scroll and rounded. With zoom 2 and
    // scrollX 10, x = 15.3 gives 30.6 − 10 = 20.6, column 21. The side pane adds paneWidth.
    const int col = int(std::lround(x * v->zoom - v->scrollX));
    const int row = int(std::lround(y * v->zoom - v->scrollY));
    return QPoint(col + (side ? v->paneWidth : 0), row);
}

void ToolFixture::press(QPoint p, Qt::KeyboardModifiers mods)
{
    QTest::mousePress(view()->viewport(), Qt::LeftButton, mods, p);
}

void ToolFixture::move(QPoint p, Qt::KeyboardModifiers mods)
{
    QTest::mouseEvent(QTest::MouseMove, view()->viewport(), Qt::NoButton, mods, p);
}

void ToolFixture::release(QPoint p, Qt::KeyboardModifiers mods)
{
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, mods, p);
}

void ToolFixture::click(QPoint p, Qt::KeyboardModifiers mods)
{
    press(p, mods);
    release(p, mods);
}

void ToolFixture::drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods, int steps)
{
    press(from, mods);
    for (int i = 1; i <= steps; ++i)
        move(from + (to - from) * i / steps, mods);
    release(to, mods);
}

void ToolFixture::doubleClick(QPoint p)
{
    press(p);
    release(p);
    // Wraps the double-click event in a press and release before it and a release after it, all at
    // p.
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, p);
    release(p);
}

void ToolFixture::rightClick(QPoint p)
{
    QTest::mousePress(view()->viewport(), Qt::RightButton, {}, p);
    QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, p);
}

void ToolFixture::key(int k, Qt::KeyboardModifiers mods)
{
    QTest::keyPress(view(), Qt::Key(k), mods);
}

void ToolFixture::keyUp(int k, Qt::KeyboardModifiers mods)
{
    QTest::keyRelease(view(), Qt::Key(k), mods);
}

void ToolFixture::wheel(QPoint p, int delta)
{
    QWheelEvent event(p, view()->viewport()->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view()->viewport(), &event);
}

void ToolFixture::chooseFromMenu(int command)
{
    // Opens the pop-up at image point (1, 1). The ASSERTs below end the helper early if the menu
    // or an enabled action is missing.
    rightClick(at(1, 1));
    QMenu* menu = view()->popupMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction* action = view()->menuAction(command);
    ASSERT_TRUE(action && action->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());
}

void ToolFixture::clickButton(int id)
{
    auto* button = dialog->findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void ToolFixture::settle()
{
    dialog->settleWorker();
    QApplication::processEvents();
}
