#include <cmath>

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
    auto number = [&](const char* name, float* out, float min) {
        if (!parser.isSet(QLatin1String(name)))
            return true;
        bool ok = false;
        const float v = parser.value(QLatin1String(name)).toFloat(&ok);
        if (!ok || !std::isfinite(v) || !(v > min))
            return false;
        *out = v;
        return true;
    };
    if (!number("width", &doc.canvasWidth, 0) || !number("height", &doc.canvasHeight, 0) || !number("lpi", &doc.lpi, 0))
        return cli::usage(QStringLiteral("--width, --height and --lpi take positive numbers"));
    if (parser.isSet(QStringLiteral("unit"))) {
        bool ok = false;
        const int unit = parser.value(QStringLiteral("unit")).toInt(&ok);
        if (!ok || unit < 0 || unit > 2)
            return cli::usage(QStringLiteral("--unit takes 0, 1 or 2"));
        doc.unit = unit;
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
    buildDemoProject(doc);
    QString message;
    return cli::saveProjectTo(doc, parser.positionalArguments().at(0), &message) ? 0 : cli::fail(message);
}

} // namespace

VEMO_CLI_COMMAND("new", "write an empty project", runNew);
VEMO_CLI_COMMAND("demo", "write a demo project drawn by the program", runDemo);
