#pragma once
// What windows with typed fields share (the value and grating panels, the
// print and test-page dialogs): moving between fields with Tab and Enter,
// writing a field without disturbing the one being typed in, and marking a
// field whose value is refused with the reason.

#include <QList>
#include <QString>

#include "model/limits.h"

class QLineEdit;
class QWidget;

namespace panelfields {

// The field after (or before) `from` in `fields`, wrapping around, gets
// the focus, its text selected as Tab does.
void focusNeighbour(const QList<QWidget*>& fields, QWidget* from, bool backwards);

// Sets the text only when it differs, so a field that shows its value
// already keeps its cursor and selection.
void setText(QLineEdit* edit, const QString& text);

// Marks a field whose text was refused: a red frame and a tool tip that
// says why (shown at once), the text left as typed for correcting.
void markWrong(QLineEdit* edit, const QString& reason);
// Takes the mark away again (the value was accepted or the field refilled).
void clearMark(QLineEdit* edit);
bool isMarkedWrong(const QLineEdit* edit);

// Reads a typed value against its limits (lengths in the display unit);
// *value is the number as typed. Marks the field with the reason when it is
// refused and clears the mark when it is taken.
bool readField(QLineEdit* edit, limits::Field field, double* value, int unit = 0);

} // namespace panelfields
