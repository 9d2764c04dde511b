#pragma once
// A tool dialog that could not make its pictures says so once, right after
// it is shown, and then stays open minimized so the user can restore it and
// cancel.

#include <QString>

class QDialog;

class MemoryNotice {
public:
    void raise() { m_raised = true; }
    // From the dialog's showEvent: the message, the first time only.
    void showOnce(QDialog* dialog, const QString& text);

private:
    bool m_raised = false;
    bool m_shown = false;
};
