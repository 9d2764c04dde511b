/*
 * Implements the prompter with real Qt windows. Questions share one helper that relabels the
 * standard buttons, and messages relabel their OK button. File dialogs take their filter, start
 * folder, suffix and initial name from a FileDialogSpec, and remember the chosen folder once
 * accepted. Throughout, an empty title becomes the program's title and a null owner becomes the
 * active window.
 */
#include "ui/dialogprompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QString titleOr(const QString& title)
{
    return title.isEmpty() ? programTitle() : title;
}

QWidget* ownerOr(QWidget* owner)
{
    // QApplication::activeWindow can itself be null when no window of the program is active, so
    // the box may end up with no owner.
    return owner ? owner : QApplication::activeWindow();
}

// words: the Yes, No and Cancel buttons' texts.
QMessageBox::StandardButton ask(QWidget* owner, const QString& text, const QString& title,
                                QMessageBox::StandardButtons buttons,
                                const QStringList& words = {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"),
                                                            QStringLiteral("取消")})
{
    QMessageBox box(QMessageBox::Question, titleOr(title), text, buttons, ownerOr(owner));
    // Yes and No are relabelled without checking, so every caller must include both buttons, since
    // button() gives null for a button not in the box. words.value gives an empty string for a
    // missing index, so a short list leaves that button blank.
    box.button(QMessageBox::Yes)->setText(words.value(0));
    box.button(QMessageBox::No)->setText(words.value(1));
    if (buttons & QMessageBox::Cancel)
        box.button(QMessageBox::Cancel)->setText(words.value(2));
    // exec returns the standard button that was clicked, and the result is cast back to that enum.
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void DialogPrompter::message(QWidget* owner, const QString& text, const QString& title, Icon icon)
{
    // Icon::Warning, and any value other than Information or Question, shows the warning icon.
    const QMessageBox::Icon qtIcon = icon == Icon::Information ? QMessageBox::Information
                                     : icon == Icon::Question  ? QMessageBox::Question
                                                               : QMessageBox::Warning;
    QMessageBox box(qtIcon, titleOr(title), text, QMessageBox::Ok, ownerOr(owner));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool DialogPrompter::askYesNo(QWidget* owner, const QString& text, const QString& title)
{
    return ask(owner, text, title, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

Prompter::Answer DialogPrompter::askYesNoCancel(QWidget* owner, const QString& text, const QString& title)
{
    return askChoice(owner, text, QStringLiteral("是(&Y)"), QStringLiteral("否(&N)"), QStringLiteral("取消"), title);
}

Prompter::Answer DialogPrompter::askChoice(QWidget* owner, const QString& text, const QString& yesText,
                                           const QString& noText, const QString& cancelText, const QString& title)
{
    // Any result other than Yes or No becomes Cancel.
    switch (ask(owner, text, title, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                {yesText, noText, cancelText})) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

static void prepare(QFileDialog& dialog, const FileDialogSpec& spec, bool saving)
{
    dialog.setNameFilter(qtFileFilter(spec.filter));
    const QString folder = startFolder(spec, saving);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!spec.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(spec.defaultSuffix.startsWith(QLatin1Char('.')) ? spec.defaultSuffix.mid(1)
                                                                                 : spec.defaultSuffix);
    if (!spec.initialName.isEmpty())
        dialog.selectFile(spec.initialName);
}

QStringList DialogPrompter::openFiles(QWidget* owner, const FileDialogSpec& spec)
{
    QFileDialog dialog(ownerOr(owner), spec.caption.isEmpty() ? QStringLiteral("打开") : spec.caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(spec.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    prepare(dialog, spec, false);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Only the first selected file's folder is remembered, even when several files are chosen.
    rememberFolder(spec, false, dialog.selectedFiles().value(0));
    return dialog.selectedFiles();
}

QString DialogPrompter::saveFile(QWidget* owner, const FileDialogSpec& spec)
{
    QFileDialog dialog(ownerOr(owner), spec.caption.isEmpty() ? QStringLiteral("另存为") : spec.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepare(dialog, spec, true);
    // An accepted dialog with no selected file counts as cancelled and returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    rememberFolder(spec, true, dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

int DialogPrompter::exec(QDialog& dialog)
{
    return dialog.exec();
}

bool DialogPrompter::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
