/*
 * Moves the focus around a list of fields, writes a field's text only when it differs, and warns
 * about a field that is not a number.
 */
#include "panels/panelfields.h"

#include <QLineEdit>

#include "ui/prompter.h"

namespace panelfields {

void focusNeighbour(const QList<QWidget*>& fields, QWidget* from, bool backwards)
{
    const int n = int(fields.size());
    const int at = int(fields.indexOf(from));
    if (n == 0 || at < 0)
        return;
    for (int step = 1; step < n; ++step) {
        // Wraps in both directions: with 5 fields, going back from index 0 gives ((0 - 1) % 5 + 5)
        // % 5 = 4, the last field.
        QWidget* w = fields[((backwards ? at - step : at + step) % n + n) % n];
        // Disabled or hidden fields are skipped; when all others are, the focus stays where it is.
        if (w->isEnabled() && w->isVisibleTo(w->window())) {
            w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(w))
                edit->selectAll();
            return;
        }
    }
}

void setText(QLineEdit* edit, const QString& text)
{
    // A field just filled is no longer being edited: the window's undo key
    // reaches the project again.
    if (edit->text() != text)
        edit->setText(text);
    else
        edit->setModified(false);
}

void refuse(QLineEdit* edit, bool wholeNumber)
{
    prompter().message(edit, wholeNumber ? QStringLiteral("请输入一个整数。") : QStringLiteral("请输入一个数字。"),
                       QString(), Prompter::Icon::Warning);
}

} // namespace panelfields
