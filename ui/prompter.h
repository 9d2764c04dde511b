#pragma once
// Every question the program asks and every file it lets the user pick goes
// through one prompter, so the real window can be driven by tests that
// answer its questions. The program installs a dialog-based prompter;
// tests install a scripted one.

#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

struct FileDialogSpec {
    QString caption;       // empty: the platform's "open" / "save as"
    QString filter;        // in the "desc|patterns|desc|patterns|" form
    QString defaultSuffix; // added when the user types a name without one
    QString initialName;   // file name or path the dialog starts with
    bool multiple = false; // open dialogs: several files may be chosen
    // Which folder the dialog starts in when initialName names none: the
    // last one chosen for the same purpose ("import", "export"; empty: by
    // open or save).
    QString folderKey;
};

// The folder a file dialog of this purpose starts in: the last one chosen,
// or initialName's own when it names one. Empty when none is known.
QString startFolder(const FileDialogSpec& spec, bool saving);
// Remembers the folder of a chosen file for the next dialog of its purpose.
void rememberFolder(const FileDialogSpec& spec, bool saving, const QString& chosen);

class Prompter {
public:
    enum class Answer { Yes, No, Cancel };
    enum class Icon { Information, Warning, Question };

    virtual ~Prompter() = default;

    // A message with an OK button. An empty title means the program's title.
    virtual void message(QWidget* owner, const QString& text, const QString& title = QString(),
                         Icon icon = Icon::Warning) = 0;
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& title = QString()) = 0;
    virtual Answer askYesNoCancel(QWidget* owner, const QString& text, const QString& title = QString()) = 0;
    // The same question with buttons of its own words (such as 重新载入 /
    // 覆盖 / 取消), answered as Yes / No / Cancel.
    virtual Answer askChoice(QWidget* owner, const QString& text, const QString& yesText, const QString& noText,
                             const QString& cancelText, const QString& title = QString())
    {
        Q_UNUSED(yesText);
        Q_UNUSED(noText);
        Q_UNUSED(cancelText);
        return askYesNoCancel(owner, text, title);
    }
    // Empty when cancelled.
    virtual QStringList openFiles(QWidget* owner, const FileDialogSpec& spec) = 0;
    virtual QString saveFile(QWidget* owner, const FileDialogSpec& spec) = 0;
    // Shows a modal dialog; returns its result code.
    virtual int exec(QDialog& dialog) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

// The program-wide prompter. Installing one does not take ownership; null
// restores the dialog prompter.
Prompter& prompter();
void setPrompter(Prompter* p);

// The program's title, used for message boxes without a title of their own.
QString programTitle();

// "desc|patterns|desc|patterns|" becomes Qt's "desc (patterns);;desc (patterns)".
QString qtFileFilter(const QString& filter);

// Said by commands whose tool is not part of this build yet.
void showNotYetAvailable(QWidget* owner, const QString& what);
