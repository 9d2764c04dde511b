/*
 * Declares the prompter that answers each Prompter call with a real Qt window. prompter() returns
 * its single static instance whenever no other prompter is installed. askChoice is overridden so
 * that its three button texts are shown, instead of falling back to askYesNoCancel.
 */
#pragma once
// The prompter of the running program: message boxes and file dialogs.

#include "ui/prompter.h"

class DialogPrompter : public Prompter {
public:
    void message(QWidget* owner, const QString& text, const QString& title, Icon icon) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& title) override;
    Answer askYesNoCancel(QWidget* owner, const QString& text, const QString& title) override;
    Answer askChoice(QWidget* owner, const QString& text, const QString& yesText, const QString& noText,
                     const QString& cancelText, const QString& title) override;
    QStringList openFiles(QWidget* owner, const FileDialogSpec& spec) override;
    QString saveFile(QWidget* owner, const FileDialogSpec& spec) override;
    int exec(QDialog& dialog) override;
    bool openUrl(const QUrl& url) override;
};
