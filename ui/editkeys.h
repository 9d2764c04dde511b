#pragma once
// Editing keys are the window's: Ctrl+Z and Ctrl+Y undo and redo the
// project wherever the focus is. A text field keeps them only while its
// text is being edited (changed since it was last filled); once its value
// is committed, the keys reach the project again.

#include <QObject>

class EditKeys : public QObject {
    Q_OBJECT
public:
    // Watches the whole application; the watcher is a child of parent.
    explicit EditKeys(QObject* parent);
    ~EditKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
