/*
 * Implements the key command, which removes the background from one layer's pictures and saves the
 * project. It parses the options and takes the write lock on the file that will be written. It
 * then opens the project, finds the layer by name, keys it by the top-left colour or by blue, and
 * saves over PROJECT or to -o. Each failure returns through cli::fail or cli::usage, so nothing is
 * saved after an error.
 */
#include "cli/command.h"
#include "cli/layerarg.h"
#include "model/vemodoc.h"
#include "view/keying.h"

namespace {

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("key"),
                       QStringLiteral("Keys the background out of a layer's pictures and saves the project.\n"
                                      "  --transparent: removes the colour of the top-left pixel (both pictures).\n"
                                      "  --blue:        removes a blue background, keeping texture in front of it."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addOption({QStringLiteral("layer"), QStringLiteral("the layer to key"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("transparent"), QStringLiteral("key the top-left colour")});
    parser.addOption({QStringLiteral("blue"), QStringLiteral("key blue")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("write the keyed project here instead of over PROJECT"),
                      QStringLiteral("OUT.vmx")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    const bool transparent = parser.isSet(QStringLiteral("transparent"));
    const bool blue = parser.isSet(QStringLiteral("blue"));
    // Equal flags mean both or neither were given, and exactly one is required.
    if (transparent == blue)
        return cli::usage(QStringLiteral("key: choose one of --transparent, --blue"));
    if (!parser.isSet(QStringLiteral("layer")))
        return cli::usage(QStringLiteral("key: --layer NAME is required"));

    const QString path = parser.positionalArguments().at(0);
    CVemoDoc doc;
    QString message;
    // The lock is taken on the file that will be written (-o or PROJECT) before the project is
    // read, so the read and the save both come after it is acquired.
    if (!cli::lockForWriting(parser, path, &message))
        return cli::fail(message);
    Layer* layer = cli::openProjectLayer(doc, path, parser.value(QStringLiteral("layer")), &message);
    if (!layer)
        return cli::fail(message);
    // The transparent key runs once with -1 and once with 1, which is how this command keys both
    // pictures, as the help text says.
    if (transparent) {
        KeyTransparent(-1, *layer);
        KeyTransparent(1, *layer);
    } else {
        KeyBlue(*layer);
    }
    doc.changed = 1;
    // Without -o the project is saved over the file it was read from.
    const QString out = parser.isSet(QStringLiteral("output")) ? parser.value(QStringLiteral("output")) : path;
    return cli::saveProjectTo(doc, out, &message) ? 0 : cli::fail(message);
}

} // namespace

VEMO_CLI_COMMAND("key", "key the background out of a layer's pictures", run);
