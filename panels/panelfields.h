#pragma once
// What the value and grating panels share: moving between their fields
// with Tab and Enter, writing a field without disturbing the one being
// typed in, and the message for a field that is not a number.

#include <QList>
#include <QString>

class QLineEdit;
class QWidget;

namespace panelfields {

// The field after (or before) `from` in `fields`, wrapping around, gets
// the focus, its text selected as Tab does.
void focusNeighbour(const QList<QWidget*>& fields, QWidget* from, bool backwards);

// Sets the text only when it differs, so a field that shows its value
// already keeps its cursor and selection.
void setText(QLineEdit* edit, const QString& text);

// Tells the user that the field wants a whole number ("请输入一个整数。")
// or a number ("请输入一个数字。").
void refuse(QLineEdit* edit, bool wholeNumber);

} // namespace panelfields
