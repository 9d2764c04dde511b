/*
 * After raise(), only the first call shows the message, deferred by a zero-delay timer until the
 * dialog is shown, and then minimizes it.
 */
#include "tools/memorynotice.h"

#include <QDialog>
#include <QTimer>

#include "ui/prompter.h"

void MemoryNotice::showOnce(QDialog* dialog, const QString& text)
{
    if (!m_raised || m_shown)
        return;
    m_shown = true;
    QTimer::singleShot(0, dialog, [dialog, text] {
        prompter().message(dialog, text);
        dialog->showMinimized();
    });
}
