#pragma once
// The command table of vemo-cli. Each command lives in its own file and
// registers itself with VEMO_CLI_COMMAND; main() dispatches on the first word.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "model/limits.h"
#include "model/projectfile.h"

class CVemoDoc;

namespace cli {

using RunFn = int (*)(const QStringList& arguments);   // arguments[0] is the command name

struct Command {
    const char* name;
    const char* summary;
    RunFn run;
};

bool registerCommand(const Command& command);
const QList<Command>& commands();

// A parser with --help and the command's description; parse() handles
// --help (prints, returns false with *exitCode 0) and errors (prints,
// *exitCode 2).
class Parser : public QCommandLineParser {
public:
    Parser(const QString& command, const QString& description);
    bool parse(const QStringList& arguments, int* exitCode, int minPositional, int maxPositional);
    QString commandName() const { return m_command; }
    // The help text with "vemo-cli COMMAND" as the program.
    QString usageText() const;

private:
    QString m_command;
};

// Prints "vemo-cli: message" on stderr and returns 1: the command could not
// do its work.
int fail(const QString& message);
// The same for a command line that cannot be carried out as given (a missing
// option, a value out of range); returns 2 like the parser's own errors.
int usage(const QString& message);
void printJson(const class QJsonObject& object);

// The value of --option checked against the one table of limits that the
// program's fields and the project file use too. False, after a usage
// message naming the range, when it is not allowed.
bool limitedValue(const QCommandLineParser& parser, const QString& option, limits::Field field, double* value);

// Loads a .vmx or .vmt into an empty document; false with a message when
// the file could not be read to its end.
bool openProject(CVemoDoc& doc, const QString& path, QString* message,
                 LoadPictures pictures = LoadPictures::Decode);
// Takes the advisory lock of the project this command will write (the
// --output file when given, else the project itself) and holds it until the
// process ends, so two writers of one project take turns instead of one
// losing the other's change. Waits a few seconds for another writer; false
// with a message when it does not let go.
bool lockForWriting(const Parser& parser, const QString& project, QString* message);
// Saves atomically; false with a message on failure.
bool saveProjectTo(CVemoDoc& doc, const QString& path, QString* message);

} // namespace cli

#define VEMO_CLI_CONCAT2(a, b) a##b
#define VEMO_CLI_CONCAT(a, b) VEMO_CLI_CONCAT2(a, b)
#define VEMO_CLI_COMMAND(name, summary, fn) \
    static const bool VEMO_CLI_CONCAT(registered_, __LINE__) = ::cli::registerCommand({name, summary, fn})
