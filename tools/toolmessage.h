#pragma once
// The message boxes of the photo tools.

#include <QString>

class QWidget;

void toolMessage(QWidget* owner, const QString& text, const QString& title = QString());
