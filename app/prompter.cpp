#include "app/prompter.h"

#include <QRegularExpression>

#include "app/dialogprompter.h"

namespace {
Prompter* g_installed = nullptr;
}

Prompter& prompter()
{
    static DialogPrompter dialogs;
    return g_installed ? *g_installed : dialogs;
}

void setPrompter(Prompter* p)
{
    g_installed = p;
}

QString programTitle()
{
    return QStringLiteral("Vemo");
}

QString qtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString patterns = parts[i + 1];
        if (desc.isEmpty() && patterns.isEmpty())
            continue;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the last parenthesised group of a filter as its patterns,
        // so a description that already shows them in brackets would be
        // taken for the pattern list; the real patterns follow it.
        out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void showNotYetAvailable(QWidget* owner, const QString& what)
{
    prompter().message(owner, QStringLiteral("“%1”功能尚未完成，暂不可用。").arg(what), QString(),
                       Prompter::Icon::Information);
}
