/*
 * Shows a warning box, titled with the program's name when no title is given.
 */
#include "tools/toolmessage.h"

#include <QMessageBox>

void toolMessage(QWidget* owner, const QString& text, const QString& title)
{
    QMessageBox::warning(owner, title.isEmpty() ? QStringLiteral("Vemo") : title, text);
}
