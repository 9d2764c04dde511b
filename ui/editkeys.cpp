/*
 * Installs itself as an application-wide event filter for its whole lifetime, and looks only at
 * ShortcutOverride events aimed at line edits.
 */
#include "ui/editkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

EditKeys::EditKeys(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

EditKeys::~EditKeys()
{
    qApp->removeEventFilter(this);
}

bool EditKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // A modified field, or any widget that is not a line edit, gets the event as usual and can
    // claim the key. Swallowing the event keeps an unmodified field from claiming it.
    if (!edit || edit->isModified())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination combo = key->keyCombination();
    const bool undoKey = key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
        || combo == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    // Unanswered, the override lets the window's shortcut have the key.
    return undoKey;
}
