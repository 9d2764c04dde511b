#pragma once
// A prompter for tests: records every message, question and dialog, and
// answers from queues filled by the test. A question without a queued
// answer is answered No / Cancel / empty and counted as unexpected.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/prompter.h"

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, YesNo, YesNoCancel, Open, Save, Dialog, Url };
    struct Entry {
        Kind kind;
        QString title;
        QString text;          // message or question text, dialog title, url
        FileDialogSpec spec;   // for file dialogs
    };

    ScriptedPrompter();       // installs itself
    ~ScriptedPrompter() override;   // restores the dialog prompter

    void answerYesNo(bool yes) { m_yesNo << yes; }
    void answerYesNoCancel(Answer a) { m_yesNoCancel << a; }
    void answerOpen(const QStringList& files) { m_open << files; }
    void answerSave(const QString& path) { m_save << path; }
    void answerDialog(int result) { m_dialog << result; }
    // Whether a browser "opens" the pages asked for (it does until told).
    void setBrowser(bool present) { m_browser = present; }

    const QList<Entry>& entries() const { return m_entries; }
    QStringList messages() const;     // the texts of plain messages, in order
    QStringList questions() const;    // the texts of Yes/No(/Cancel) questions
    QString lastMessage() const;
    int unexpected() const { return m_unexpected; }
    int count(Kind kind) const;
    void clear();

    void message(QWidget* owner, const QString& text, const QString& title, Icon icon) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& title) override;
    Answer askYesNoCancel(QWidget* owner, const QString& text, const QString& title) override;
    QStringList openFiles(QWidget* owner, const FileDialogSpec& spec) override;
    QString saveFile(QWidget* owner, const FileDialogSpec& spec) override;
    int exec(QDialog& dialog) override;
    bool openUrl(const QUrl& url) override;

private:
    QList<Entry> m_entries;
    QList<bool> m_yesNo;
    QList<Answer> m_yesNoCancel;
    QList<QStringList> m_open;
    QStringList m_save;
    QList<int> m_dialog;
    int m_unexpected = 0;
    bool m_browser = true;
};
