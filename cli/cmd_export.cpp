/*
 * Implements the export command, which writes one picture from a project in exactly one of four
 * modes: a whole left or right view, one layer's stored picture, the anaglyph or the side-by-side
 * pair. Every option is checked against the chosen mode before the project is opened, so a usage
 * error costs no load. A --proof profile is loaded into a colour::Press, and the exports receive a
 * proof only when that press is CMYK. Whichever export runs returns an exports::Result whose
 * message is reported with OUT appended.
 */
#include <cstdio>

#include "cli/command.h"
#include "cli/layerarg.h"
#include "model/encoder.h"
#include "model/vemodoc.h"
#include "view/exports.h"

namespace {

// Returns the process exit code: the parser's own code when parsing stops, the value of cli::usage
// for misused options, the value of cli::fail for load or export failures, and 0 on success.
int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("export"),
                       QStringLiteral("Writes a picture of a project.\n"
                                      "  --left/--right: the whole view (by the ending of OUT: .png, .jpg, .bmp),\n"
                                      "                  or with --layer the layer's stored picture.\n"
                                      "  --anaglyph:     the red-cyan anaglyph at 150 dpi, always JPEG quality 100;\n"
                                      "                  --method gray (default), color, half-color or dubois.\n"
                                      "  --pair:         left and right view side by side at 300 dpi, always JPEG quality 100.\n"
                                      "  --proof:        with --left/--right, the picture as a press prints it through its\n"
                                      "                  CMYK profile (sRGB to CMYK and back), to see colours it cannot print."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("picture file to write"));
    parser.addOption({QStringLiteral("left"), QStringLiteral("the left view or left picture")});
    parser.addOption({QStringLiteral("right"), QStringLiteral("the right view or right picture")});
    parser.addOption({QStringLiteral("anaglyph"), QStringLiteral("the red-cyan anaglyph")});
    parser.addOption({QStringLiteral("pair"), QStringLiteral("the side-by-side pair")});
    parser.addOption({QStringLiteral("layer"), QStringLiteral("with --left/--right: write this layer's stored picture"),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("method"), QStringLiteral("with --anaglyph: gray, color, half-color or dubois"),
                      QStringLiteral("METHOD")});
    parser.addOption({QStringLiteral("dpi"), QStringLiteral("resolution of a whole view (default 300)"), QStringLiteral("DPI")});
    parser.addOption({QStringLiteral("proof"), QStringLiteral("with --left/--right: soft proof through this CMYK profile"),
                      QStringLiteral("PROFILE")});
    parser.addOption({QStringLiteral("intent"),
                      QStringLiteral("with --proof: perceptual (default), relative, saturation or absolute"),
                      QStringLiteral("INTENT")});
    int code = 0;
    // The bounds 2, 2 match the two positionals PROJECT and OUT; when parse returns false, the
    // code it stored is returned unchanged.
    if (!parser.parse(arguments, &code, 2, 2))
        return code;

    const QStringList modes{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("anaglyph"), QStringLiteral("pair")};
    QString mode;
    // Picks the single mode. A second set mode is an error, for example --left --pair: mode
    // becomes "left", then "pair" finds it non-empty and returns usage.
    for (const QString& m : modes) {
        if (!parser.isSet(m))
            continue;
        if (!mode.isEmpty())
            return cli::usage(QStringLiteral("export: choose one of --left, --right, --anaglyph, --pair"));
        mode = m;
    }
    if (mode.isEmpty())
        return cli::usage(QStringLiteral("export: choose one of --left, --right, --anaglyph, --pair"));
    const bool sideView = mode == QLatin1String("left") || mode == QLatin1String("right");
    // --layer, --dpi and --proof are valid only with a side view.
    if (parser.isSet(QStringLiteral("layer")) && !sideView)
        return cli::usage(QStringLiteral("export: --layer goes with --left or --right"));
    AnaglyphMethod method = AnaglyphMethod::Gray;
    // The short-circuit calls parseMethod only in anaglyph mode. --method in any other mode, or an
    // unknown name, gives usage listing every accepted name.
    if (parser.isSet(QStringLiteral("method"))
        && (mode != QLatin1String("anaglyph") || !anaglyph::parseMethod(parser.value(QStringLiteral("method")), &method)))
        return cli::usage(QStringLiteral("export: --method takes one of %1 and goes with --anaglyph")
                             .arg(anaglyph::methodNames().join(QStringLiteral(", "))));
    // The whole-view default is the pair's dpi constant; only exportView uses dpi.
    double dpi = exports::kPairDpi;
    if (parser.isSet(QStringLiteral("dpi"))) {
        bool ok = false;
        dpi = parser.value(QStringLiteral("dpi")).toDouble(&ok);
        // Written as !(dpi > 0) so that a NaN is rejected as well. Accepted values lie in (0,
        // 10000], and --dpi is also refused together with --layer.
        if (!ok || !(dpi > 0) || dpi > 10000 || !sideView || parser.isSet(QStringLiteral("layer")))
            return cli::usage(QStringLiteral("export: --dpi takes a positive number and goes with a whole --left/--right view"));
    }

    colour::Press press;
    // The intent is read into press.intent before the profile is loaded, and --intent without
    // --proof is a usage error.
    if (parser.isSet(QStringLiteral("intent"))
        && (!parser.isSet(QStringLiteral("proof"))
            || !colour::intentFromName(parser.value(QStringLiteral("intent")), &press.intent)))
        return cli::usage(QStringLiteral("export: --intent is perceptual, relative, saturation or absolute, with --proof"));
    if (parser.isSet(QStringLiteral("proof")) && !sideView)
        return cli::usage(QStringLiteral("export: --proof goes with --left or --right"));
    if (parser.isSet(QStringLiteral("proof"))) {
        const QString profilePath = parser.value(QStringLiteral("proof"));
        const colour::ProfileError error = colour::loadPress(profilePath, &press);
        if (error != colour::ProfileError::None)
            return cli::fail(QStringLiteral("export: ") + colour::profileErrorText(error, profilePath));
    }
    // The Proof is built even without --proof; proofing stays nullptr unless the loaded press is
    // CMYK.
    const colour::Proof proof(press);
    const colour::Proof* proofing = press.isCmyk() ? &proof : nullptr;

    const QString projectPath = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    // The ending of OUT is checked only for side views, and before the project is opened.
    if (sideView && mimeTypeForPath(out).isEmpty())
        return cli::usage(QStringLiteral("export: OUT must end in .png, .jpg or .bmp for --left/--right"));
    CVemoDoc doc;
    QString message;
    if (!cli::openProject(doc, projectPath, &message))
        return cli::fail(message);

    exports::Result result;
    if (parser.isSet(QStringLiteral("layer"))) {
        const Layer* layer = cli::findLayerByName(doc, parser.value(QStringLiteral("layer")), &message);
        if (!layer)
            return cli::fail(message);
        // -1 selects the left picture and 1 the right. A null stored picture is caught here, so
        // the failure names both the layer and the side.
        const int which = mode == QLatin1String("left") ? -1 : 1;
        if ((which == -1 ? layer->leftImage : layer->rightImage).isNull())
            return cli::fail(QStringLiteral("layer '%1' has no %2 picture; nothing written").arg(layer->name, mode));
        result = exports::exportLayerImage(layer, which, out, proofing);
    } else if (sideView) {
        result = exports::exportView(doc, mode == QLatin1String("left"), dpi, out, {}, {}, proofing);
    } else if (mode == QLatin1String("anaglyph")) {
        result = exports::exportAnaglyph(doc, out, {}, method);
    } else {
        result = exports::exportPair(doc, out);
    }
    // The output path is added in parentheses so the user can see which file failed.
    if (!result.ok)
        return cli::fail(result.message + " (" + out + ")");
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("export", "write a view, a layer's picture, the anaglyph or the pair", run);
