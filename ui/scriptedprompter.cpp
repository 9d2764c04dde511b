/*
 * Records each call as an Entry, in order, and answers from a queue for each kind, taking the
 * front answer each time. An empty queue gives a refusing answer and is counted as unexpected.
 * Dialogs are the exception: they are rejected without being counted. URLs answer with the browser
 * flag. Construction installs the object as the program-wide prompter. Destroying any instance
 * restores the dialog prompter, even when another instance was installed later.
 */
#include "ui/scriptedprompter.h"

#include <QDialog>

ScriptedPrompter::ScriptedPrompter()
{
    setPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    setPrompter(nullptr);
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        if (e.kind == Kind::Message)
            out << e.text;
    return out;
}

QStringList ScriptedPrompter::questions() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        if (e.kind == Kind::YesNo || e.kind == Kind::YesNoCancel)
            out << e.text;
    return out;
}

QString ScriptedPrompter::lastMessage() const
{
    const QStringList all = messages();
    return all.isEmpty() ? QString() : all.last();
}

int ScriptedPrompter::count(Kind kind) const
{
    int n = 0;
    for (const Entry& e : m_entries)
        n += e.kind == kind;
    // Each matching entry adds 1, since the comparison converts to 0 or 1.
    return n;
}

void ScriptedPrompter::clear()
{
    m_entries.clear();
    // Queued answers are kept; only the record and the unexpected count are reset.
    m_unexpected = 0;
}

void ScriptedPrompter::message(QWidget*, const QString& text, const QString& title, Icon)
{
    m_entries.append({Kind::Message, title.isEmpty() ? programTitle() : title, text, {}});
}

bool ScriptedPrompter::askYesNo(QWidget*, const QString& text, const QString& title)
{
    m_entries.append({Kind::YesNo, title.isEmpty() ? programTitle() : title, text, {}});
    if (m_yesNo.isEmpty()) {
        ++m_unexpected;
        return false;
    }
    return m_yesNo.takeFirst();
}

// askChoice is not overridden here, so it reaches this method through the base class. It is
// recorded as YesNoCancel, and its own button words are dropped.
Prompter::Answer ScriptedPrompter::askYesNoCancel(QWidget*, const QString& text, const QString& title)
{
    m_entries.append({Kind::YesNoCancel, title.isEmpty() ? programTitle() : title, text, {}});
    if (m_yesNoCancel.isEmpty()) {
        ++m_unexpected;
        return Answer::Cancel;
    }
    return m_yesNoCancel.takeFirst();
}

QStringList ScriptedPrompter::openFiles(QWidget*, const FileDialogSpec& spec)
{
    // File dialog entries use the caption as their title and leave the text empty. The whole spec
    // is kept so tests can check it.
    m_entries.append({Kind::Open, spec.caption, QString(), spec});
    if (m_open.isEmpty()) {
        ++m_unexpected;
        return {};
    }
    return m_open.takeFirst();
}

QString ScriptedPrompter::saveFile(QWidget*, const FileDialogSpec& spec)
{
    m_entries.append({Kind::Save, spec.caption, QString(), spec});
    if (m_save.isEmpty()) {
        ++m_unexpected;
        return {};
    }
    return m_save.takeFirst();
}

int ScriptedPrompter::exec(QDialog& dialog)
{
    // A dialog's window title is recorded as both title and text.
    m_entries.append({Kind::Dialog, dialog.windowTitle(), dialog.windowTitle(), {}});
    if (m_dialog.isEmpty())
        return QDialog::Rejected;
    return m_dialog.takeFirst();
}

bool ScriptedPrompter::openUrl(const QUrl& url)
{
    m_entries.append({Kind::Url, QString(), url.toString(), {}});
    return m_browser;
}
