/*
 * Holds the program-wide prompter, which is the dialog prompter unless another one is installed.
 * It also holds the helpers the file dialogs share: the start folder and its memory in QSettings
 * under "Folders/" plus a purpose key, the program title, and the conversion of "desc|patterns|"
 * filters to Qt's form.
 */
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "ui/dialogprompter.h"

namespace {
Prompter* g_installed = nullptr;
}

Prompter& prompter()
{
    static DialogPrompter dialogs;
    // The installed pointer is not owned. Whoever installs one must set it back to null before
    // destroying it, as ScriptedPrompter's destructor does.
    return g_installed ? *g_installed : dialogs;
}

void setPrompter(Prompter* p)
{
    g_installed = p;
}

static QString folderSetting(const FileDialogSpec& spec, bool saving)
{
    // Without a folderKey, all open dialogs share "Folders/open" and all save dialogs share
    // "Folders/save".
    const QString key = spec.folderKey.isEmpty() ? QString::fromLatin1(saving ? "save" : "open") : spec.folderKey;
    return QStringLiteral("Folders/") + key;
}

QString startFolder(const FileDialogSpec& spec, bool saving)
{
    // An absolute initialName takes precedence over the remembered folder. A stored folder that no
    // longer exists gives an empty result.
    if (!spec.initialName.isEmpty() && QFileInfo(spec.initialName).isAbsolute())
        return QFileInfo(spec.initialName).absolutePath();
    const QString last = QSettings().value(folderSetting(spec, saving)).toString();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QString();
}

void rememberFolder(const FileDialogSpec& spec, bool saving, const QString& chosen)
{
    if (!chosen.isEmpty())
        QSettings().setValue(folderSetting(spec, saving), QFileInfo(chosen).absolutePath());
}

QString programTitle()
{
    return QStringLiteral("Vemo");
}

QString qtFileFilter(const QString& filter)
{
    // A description often shows its patterns already ("图形文件(*.jpg)"), and
    // sometimes in another order or with ';' that Qt does not split on; the
    // real patterns are written once, after the description without them.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*[(\uFF08][^()\uFF08\uFF09]*\\*[^()\uFF08\uFF09]*[)\uFF09]\\s*$"));
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    const auto spaced = [](const QString& list) { return list.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(' ')); };
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs, so a trailing unpaired part, such as the empty piece after the
    // final '|', is skipped. For example, "图形文件(*.jpg)|*.jpg;*.png|" splits into three parts. The
    // first pair gives the description "图形文件" once its shown pattern is removed, and the patterns
    // "*.jpg *.png", producing "图形文件 (*.jpg *.png)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString patterns = spaced(parts[i + 1]);
        if (desc.isEmpty() && patterns.isEmpty())
            continue;
        desc.remove(shownPatterns);
        desc = desc.trimmed();
        // A description that is nothing but the pattern ("*.bmp") is shown as it is.
        if (desc.isEmpty() || spaced(desc) == patterns)
            out << patterns;
        else
            out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void showNotYetAvailable(QWidget* owner, const QString& what)
{
    prompter().message(owner, QStringLiteral("“%1”功能尚未完成，暂不可用。").arg(what), QString(),
                       Prompter::Icon::Information);
}
