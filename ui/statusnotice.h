#pragma once
// Results that need no answer, such as a file just written, go to the main
// window's status bar. Commands announce them here without knowing the
// window; the main frame shows whatever is announced.

#include <QObject>
#include <QString>

class StatusNotice : public QObject {
    Q_OBJECT
public:
    static StatusNotice& instance();

    void announce(const QString& text) { Q_EMIT announced(text); }

Q_SIGNALS:
    void announced(const QString& text);
};

// "已保存到 <file>": said once a command has written the file.
void announceWritten(const QString& path);
