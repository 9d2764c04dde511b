/*
 * Implements the import command, which imports files into a project and saves it. The import
 * questions that the program would ask are answered with the fixed --split and --pair values.
 * Messages are collected instead of shown. The project is locked before it is read, a missing
 * project starts as an empty document, and the result is saved to PROJECT or to -o. The exit code
 * is 1 whenever any message was collected.
 */
#include <QFile>

#include <cstdio>

#include "cli/command.h"
#include "model/imageimport.h"
#include "model/vemodoc.h"

namespace {

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("import"),
                       QStringLiteral("Imports photos (.jpg .png .bmp; stereo .mpo as one pair), templates (.vmt) and PSD files into a project, as the "
                                      "import command does, and saves it. The project is created when it does not exist."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("files to import, in order"), QStringLiteral("FILE..."));
    parser.addOption({QStringLiteral("split"), QStringLiteral("answer to splitting photos wider than twice their height (default no)"), QStringLiteral("yes|no"), QStringLiteral("no")});
    parser.addOption({QStringLiteral("pair"), QStringLiteral("answer to taking the second of two photos as the first one's right image (default no)"), QStringLiteral("yes|no"), QStringLiteral("no")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("write here instead of PROJECT"), QStringLiteral("OUT")});
    int code = 0;
    // At least two positionals are required, PROJECT and one FILE; -1 leaves the number of files
    // open.
    if (!parser.parse(arguments, &code, 2, -1))
        return code;
    // Matching ignores case, and only "yes" sets the value true. Anything other than yes or no
    // fails: "YES" gives true, "maybe" gives false and reports bad input. Both options default to
    // "no".
    auto answer = [&](const char* name, bool* out) {
        const QString v = parser.value(QLatin1String(name)).toLower();
        *out = v == QLatin1String("yes");
        return *out || v == QLatin1String("no");
    };
    bool split = false, pair = false;
    if (!answer("split", &split) || !answer("pair", &pair))
        return cli::usage(QStringLiteral("--split and --pair take yes or no"));

    QStringList files = parser.positionalArguments();
    const QString project = files.takeFirst();
    const QString out = parser.isSet(QStringLiteral("o")) ? parser.value(QStringLiteral("o")) : project;
    CVemoDoc doc;
    QString message;
    if (!cli::lockForWriting(parser, project, &message))
        return cli::fail(message);
    // A project that does not exist yet is not opened; the import starts from an empty document
    // instead.
    if (QFile::exists(project) && !cli::openProject(doc, project, &message))
        return cli::fail(message);

    // A message ends the import as the program's would, but what was imported
    // before it stays and is saved, as it stays in the program's window.
    QStringList told;
    ImportQuestions ask;
    ask.split = [split](const QString&) { return split; };
    ask.pair = [pair](const QString&, const QString&) { return pair; };
    ask.inform = [&told](const QString& text, const QString&) { told << text; };
    const bool touched = importFiles(doc, files, ask);
    // Saving happens when something was imported or nothing was said, so a run that only produced
    // messages saves nothing. A failed save adds its message, which makes the exit code 1.
    if ((touched || told.isEmpty()) && !cli::saveProjectTo(doc, out, &message))
        told << message;
    for (const QString& text : told)
        std::fprintf(stderr, "vemo-cli import: %s\n", text.toUtf8().constData());
    return told.isEmpty() ? 0 : 1;
}

} // namespace

VEMO_CLI_COMMAND("import", "import photos, templates and PSD files into a project", run);
