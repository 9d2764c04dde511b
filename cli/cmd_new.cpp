/*
 * Registers two commands that write a new project file without reading one. new starts from a
 * default document and applies only the canvas options that were given. demo fills the document
 * with a project whose pictures are drawn by code. Both need exactly one positional argument, the
 * output path, and report save failures through cli::fail.
 */
#include "cli/command.h"
#include "model/demo.h"
#include "model/vemodoc.h"

namespace {

int runNew(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("new"), QStringLiteral("Writes an empty project."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("project file to write (.vmx)"));
    parser.addOption({QStringLiteral("width"), QStringLiteral("canvas width in inches (default 6)"), QStringLiteral("IN")});
    parser.addOption({QStringLiteral("height"), QStringLiteral("canvas height in inches (default 9)"), QStringLiteral("IN")});
    parser.addOption({QStringLiteral("lpi"), QStringLiteral("grating pitch, lines per inch (default 32)"), QStringLiteral("L")});
    parser.addOption({QStringLiteral("unit"), QStringLiteral("display unit: 0 inch, 1 cm, 2 mm (default 0)"), QStringLiteral("U")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    CVemoDoc doc;
    // Ties each option name to the range check it must pass. The loop reads only the options that
    // were set, so unset ones keep the document's defaults.
    const struct {
        const char* option;
        limits::Field field;
    } settings[] = {{"width", limits::Field::CanvasWidth}, {"height", limits::Field::CanvasHeight},
                    {"lpi", limits::Field::Lpi}, {"unit", limits::Field::Unit}};
    for (const auto& s : settings) {
        const QString option = QString::fromLatin1(s.option);
        double v = 0;
        if (!parser.isSet(option))
            continue;
        // limitedValue has already printed the usage message, so only the usage exit code 2 is
        // returned here.
        if (!cli::limitedValue(parser, option, s.field, &v))
            return 2;
        switch (s.field) {
        case limits::Field::CanvasWidth: doc.canvasWidth = float(v); break;
        case limits::Field::CanvasHeight: doc.canvasHeight = float(v); break;
        case limits::Field::Lpi: doc.lpi = float(v); break;
        // Only the unit field reaches this branch, and the conversion truncates, so a value of 1.9
        // would become 1.
        default: doc.unit = int32_t(v); break;
        }
    }
    QString message;
    return cli::saveProjectTo(doc, parser.positionalArguments().at(0), &message) ? 0 : cli::fail(message);
}

int runDemo(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("demo"), QStringLiteral("Writes a small demo project whose pictures are drawn by the program."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("project file to write (.vmx)"));
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    CVemoDoc doc;
    // Draws the demo layers and their pictures into the fresh document before it is saved.
    buildDemoProject(doc);
    QString message;
    return cli::saveProjectTo(doc, parser.positionalArguments().at(0), &message) ? 0 : cli::fail(message);
}

} // namespace

VEMO_CLI_COMMAND("new", "write an empty project", runNew);
VEMO_CLI_COMMAND("demo", "write a demo project drawn by the program", runDemo);
