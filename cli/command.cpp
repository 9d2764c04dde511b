/*
 * Provides the shared parts of the command-line tool. These are the registry that commands add
 * themselves to, a parser that reports errors and help under the command's own name, the exit-code
 * helpers, and the steps that read, lock and save projects. Exit code 0 means success, 1 a failed
 * operation and 2 a usage error. parse returns false, with the code to use, whenever the command
 * should stop. A command that writes takes the lock before opening and then saves through
 * saveProjectTo.
 */
#include "cli/command.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "model/projectfile.h"
#include "model/projectlock.h"
#include "model/vemodoc.h"

namespace cli {

namespace {
QList<Command>& table()
{
    // A function-local static is built on first use, so registerCommand works even when called
    // from other files' static initialisers, whatever their order.
    static QList<Command> list;
    return list;
}
} // namespace

bool registerCommand(const Command& command)
{
    table().append(command);
    return true;
}

const QList<Command>& commands() { return table(); }

Parser::Parser(const QString& command, const QString& description) : m_command(command)
{
    setApplicationDescription(description);
    // Adds --help, which parse handles itself.
    addHelpOption();
}

bool Parser::parse(const QStringList& arguments, int* exitCode, int minPositional, int maxPositional)
{
    QStringList args = arguments;
    // The first argument is the program name and is replaced by the command, so Qt's error and
    // help output names it; arguments must therefore not be empty.
    args[0] = QStringLiteral("vemo-cli ") + m_command;
    if (!QCommandLineParser::parse(args)) {
        std::fprintf(stderr, "vemo-cli %s: %s\n", qPrintable(m_command), qPrintable(errorText()));
        *exitCode = 2;
        return false;
    }
    // Help stops the command with exit code 0 after printing the usage.
    if (isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(usageText()), stdout);
        *exitCode = 0;
        return false;
    }
    const int n = positionalArguments().size();
    // A negative maximum means no upper bound.
    if (n < minPositional || (maxPositional >= 0 && n > maxPositional)) {
        std::fprintf(stderr, "vemo-cli %s: wrong number of arguments\n\n%s", qPrintable(m_command), qPrintable(usageText()));
        *exitCode = 2;
        return false;
    }
    return true;
}

QString Parser::usageText() const
{
    // Qt names the program after argv[0]; the usage line should show the command.
    QString text = helpText();
    const QString program = QCoreApplication::arguments().value(0);
    const int at = text.indexOf(program);
    // Only a match on the first line, the usage line, is replaced, so the same text elsewhere in
    // the help stays as it is.
    if (at >= 0 && at < text.indexOf(QLatin1Char('\n')))
        text.replace(at, program.size(), QStringLiteral("vemo-cli ") + m_command);
    return text;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "vemo-cli: %s\n", message.toUtf8().constData());
    return 1;
}

int usage(const QString& message)
{
    // Prints the message as fail does, but returns the usage exit code 2.
    fail(message);
    return 2;
}

void printJson(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
}

bool limitedValue(const QCommandLineParser& parser, const QString& option, limits::Field field, double* value)
{
    if (limits::read(field, parser.value(option), value) == limits::Reading::Ok)
        return true;
    // The limits module words the message, given the option as typed, such as --lpi.
    usage(limits::cliMessage(field, QStringLiteral("--") + option));
    return false;
}

bool openProject(CVemoDoc& doc, const QString& path, QString* message, LoadPictures pictures)
{
    const QString ending = pathEnding(path, 4);
    LoadResult result;
    // A .vmt file is read as a template; any other ending goes to the document's own loader.
    if (ending == QLatin1String(".vmt")) {
        result = loadTemplate(doc, path, pictures);
    } else {
        result = doc.onOpenDocument(path, pictures);
    }
    // An incomplete read fails, with the generic open error when the loader gave no message, and
    // with the path appended either way.
    if (!result.complete) {
        *message = (result.message.isEmpty() ? QString::fromUtf8(fileText::kOpenError) : result.message) + " (" + path + ")";
        return false;
    }
    // Read to the end with a word to say (stored values put back in range).
    if (!result.message.isEmpty())
        fail(result.message + " (" + path + ")");
    return true;
}

bool lockForWriting(const Parser& parser, const QString& project, QString* message)
{
    // Static, so the lock is not released when this function returns and stays held for the save
    // that follows.
    static ProjectLock lock;
    // The file that will be written is the one locked: -o when given, otherwise the project
    // itself.
    const QString out = parser.isSet(QStringLiteral("output")) ? parser.value(QStringLiteral("output")) : project;
    // On timeout the message gives the wait in whole seconds, kWaitMs divided by 1000.
    if (lock.acquire(out, ProjectLock::kWaitMs))
        return true;
    *message = QStringLiteral("%1 is being changed by another program; gave up waiting after %2 s")
                   .arg(out)
                   .arg(ProjectLock::kWaitMs / 1000);
    return false;
}

bool saveProjectTo(CVemoDoc& doc, const QString& path, QString* message)
{
    const SaveResult result = saveProject(doc, path);
    // The path is added to the save's message so the user sees which file failed.
    if (!result.ok)
        *message = result.message + " (" + path + ")";
    return result.ok;
}

} // namespace cli
