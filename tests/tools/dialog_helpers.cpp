/*
 * Drives widgets in tests with hand-built mouse, wheel and key events, delivered synchronously
 * through QApplication::sendEvent, so each handler has run before the call returns. It also finds
 * push buttons by their text and makes a plain patterned test picture.
 */
#include "dialog_helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "model/imaging.h"

namespace {

void sendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods)
{
    // The event carries both the local point and its global position, for handlers that read
    // either.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace

void mousePress(QWidget* w, QPoint p, Qt::KeyboardModifiers mods)
{
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
}

void mouseMove(QWidget* w, QPoint p, Qt::MouseButtons buttons)
{
    // A move reports no button of its own; the held buttons come only from buttons.
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, buttons, Qt::NoModifier);
}

void mouseRelease(QWidget* w, QPoint p)
{
    // After the release, no button is held.
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
}

void drag(QWidget* w, QPoint from, QPoint to, int steps)
{
    mousePress(w, from);
    for (int i = 1; i <= steps; ++i)
        mouseMove(w, from + (to - from) * i / steps);
    mouseRelease(w, to);
}

void wheel(QWidget* w, QPoint p, int notches, Qt::KeyboardModifiers mods)
{
    // Each notch is a 120-unit vertical step sent as its own event; zero notches send nothing.
    const int step = notches > 0 ? 120 : -120;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, step), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
}

void keyPress(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

void keyRelease(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent e(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &e);
}

void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    keyPress(w, key, mods);
    keyRelease(w, key, mods);
}

QPushButton* pushButton(QWidget* window, const char* text)
{
    // The first button in findChildren order whose whole text matches wins, so any mnemonic
    // ampersand must be part of text.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

void clickButton(QWidget* window, const char* text)
{
    QPushButton* button = pushButton(window, text);
    if (!button) {
        // This failure does not abort, so the test goes on after reporting it.
        ADD_FAILURE() << "no button " << text;
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

QImage patternImage(int w, int h)
{
    QImage image = img::create(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba((x * 5) & 255, (y * 3) & 255, ((x + y) * 7) & 255, 255);
    }
    return image;
}
