#include "ui/panelfields.h"

#include <QLineEdit>
#include <QToolTip>

#include "ui/prompter.h"

namespace panelfields {

void focusNeighbour(const QList<QWidget*>& fields, QWidget* from, bool backwards)
{
    const int n = int(fields.size());
    const int at = int(fields.indexOf(from));
    if (n == 0 || at < 0)
        return;
    for (int step = 1; step < n; ++step) {
        QWidget* w = fields[((backwards ? at - step : at + step) % n + n) % n];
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

namespace {
const char* const kWrong = "vemoWrong";
const char* const kToolTip = "vemoToolTip";   // the field's own tool tip, while the reason stands in for it
} // namespace

void markWrong(QLineEdit* edit, const QString& reason)
{
    if (!isMarkedWrong(edit))
        edit->setProperty(kToolTip, edit->toolTip());
    edit->setProperty(kWrong, true);
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid #d01010; }"));
    edit->setToolTip(reason);
    // Said at once, where the user looks; a message box would take the
    // focus and commit the field again.
    if (edit->isVisible())
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), reason, edit);
}

void clearMark(QLineEdit* edit)
{
    if (!isMarkedWrong(edit))
        return;
    edit->setProperty(kWrong, false);
    edit->setStyleSheet(QString());
    edit->setToolTip(edit->property(kToolTip).toString());
    QToolTip::hideText();
}

bool isMarkedWrong(const QLineEdit* edit)
{
    return edit->property(kWrong).toBool();
}

bool readField(QLineEdit* edit, limits::Field field, double* value, int unit)
{
    double inches = 0;
    const limits::Reading r = limits::read(field, edit->text(), &inches, unit);
    if (r != limits::Reading::Ok) {
        markWrong(edit, limits::refusal(field, r, unit));
        return false;
    }
    clearMark(edit);
    limits::parseNumber(edit->text(), value);
    return true;
}

} // namespace panelfields
