/*
 * Implements the info command: it loads a project or template with only the picture headers read
 * and prints it as JSON through projectToJson, whose second argument is false for a template.
 */
#include <QJsonObject>

#include "cli/command.h"
#include "model/projectjson.h"
#include "model/vemodoc.h"

namespace {

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("info"), QStringLiteral("Prints a project (.vmx) or template (.vmt) as JSON: settings, "
                                                               "every layer in tree order, image sizes, spans and contour sets."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("project or template file"));
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    const QString path = parser.positionalArguments().at(0);
    CVemoDoc doc;
    QString message;
    // Sizes and resolutions come from the pictures' headers: no pixels are decoded.
    if (!cli::openProject(doc, path, &message, LoadPictures::SizesOnly))
        return cli::fail(message);
    // A template is recognised only by its last four characters being exactly ".vmt".
    const bool isTemplate = pathEnding(path, 4) == QLatin1String(".vmt");
    cli::printJson(projectToJson(doc, !isTemplate));
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("info", "print a project or template as JSON", run);
