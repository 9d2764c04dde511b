#pragma once
// Synthetic input for the photo tool dialogs: mouse, wheel and keys with
// exactly the buttons and modifiers a test names.

#include <QImage>
#include <QPoint>

class QPushButton;
class QWidget;

void mousePress(QWidget* w, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier);
void mouseMove(QWidget* w, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton);
void mouseRelease(QWidget* w, QPoint p);
// Presses at the first point, moves through the steps to the last, releases.
void drag(QWidget* w, QPoint from, QPoint to, int steps = 8);
void wheel(QWidget* w, QPoint p, int notches, Qt::KeyboardModifiers mods = Qt::NoModifier);
void keyPress(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void keyRelease(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// The push button of the window with that text; null when there is none.
QPushButton* pushButton(QWidget* window, const char* text);
// Clicks it with the mouse.
void clickButton(QWidget* window, const char* text);

// w x h, opaque, every pixel a colour of its own.
QImage patternImage(int w, int h);
