/*
 * Implements the depthmap command, which saves the project or template after one of these changes
 * to a layer: giving it a depth map from a picture file, a generated ramp or its own stereo pair;
 * changing the near and far depths of its existing map; or removing that map. run first checks the
 * option combination and the depth limits, then locks and opens the project. It builds the new
 * DepthMap on a copy of the layer's current one: rampFor makes a ramp, pairDepth makes a stereo
 * map with its optional alignment, and --near/--far are applied last so they override computed
 * values. The map is then stored on the layer, saved and summarised as JSON.
 */
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

#include "cli/command.h"
#include "cli/layerarg.h"
#include "model/depthmap.h"
#include "model/imageheader.h"
#include "model/pixelbudget.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "stereo/pairalign.h"
#include "stereo/stereodepth.h"

namespace {

// Option errors print a message and return exit code 2, the code this file uses for misuse.
int usage(const QString& message)
{
    std::fprintf(stderr, "vemo-cli depthmap: %s\n", message.toUtf8().constData());
    return 2;
}

// An absent option gives fallback and succeeds; a present one must parse as a finite number, so
// inf or nan is refused.
bool realOption(const cli::Parser& parser, const char* name, double fallback, double* value)
{
    if (!parser.isSet(QLatin1String(name))) {
        *value = fallback;
        return true;
    }
    bool ok = false;
    *value = parser.value(QLatin1String(name)).toDouble(&ok);
    return ok && std::isfinite(*value);
}

// The ramp the options describe, at a size fit for the layer's picture.
QImage rampFor(const cli::Parser& parser, const Layer& layer, QString* message)
{
    // An empty size means the layer has no left picture. That message starts with "layer", which
    // run uses to tell it apart from option errors.
    const QSize size = depthmap::rampSize(layer.leftImage.width(), layer.leftImage.height());
    if (size.isEmpty()) {
        *message = QStringLiteral("layer \"%1\" has no picture to lay a ramp over").arg(layer.name);
        return {};
    }
    const QString kind = parser.value(QStringLiteral("ramp"));
    if (kind == QLatin1String("linear")) {
        double angle;
        if (!realOption(parser, "angle", 90, &angle)) {
            *message = QStringLiteral("--angle takes degrees");
            return {};
        }
        return depthmap::linearRamp(size, angle);
    }
    if (kind == QLatin1String("radial")) {
        double radius;
        QPointF centre(0.5, 0.5);
        if (parser.isSet(QStringLiteral("center"))) {
            const QStringList xy = parser.value(QStringLiteral("center")).split(QLatin1Char(','));
            bool okX = false, okY = false;
            // Anything but exactly two comma-separated numbers leaves okX or okY false, so "0.3"
            // or "a,0.5" is refused.
            if (xy.size() == 2)
                centre = QPointF(xy[0].toDouble(&okX), xy[1].toDouble(&okY));
            if (!okX || !okY) {
                *message = QStringLiteral("--center takes X,Y as fractions of the picture");
                return {};
            }
        }
        // realOption already rejects non-finite text; the extra test refuses a zero or negative
        // radius.
        if (!realOption(parser, "radius", 0.5, &radius) || !(radius > 0)) {
            *message = QStringLiteral("--radius takes a positive fraction of the picture");
            return {};
        }
        return depthmap::radialRamp(size, centre, radius);
    }
    *message = QStringLiteral("--ramp takes linear or radial");
    return {};
}

// The map from the layer's own pair, aligned first when asked (the layer
// then keeps the aligned right picture); what the matching found goes to
// `json`. The not-rectified warning goes to stderr as well.
bool pairDepth(Layer& layer, float canvasWidth, bool align, DepthMap* map, QJsonObject* json, QString* message)
{
    if (align) {
        *message = stereo::checkPairLayer(&layer);
        if (!message->isEmpty())
            return false;
        const stereo::Alignment a = stereo::alignPair(layer.leftImage, layer.rightImage);
        if (!a.ok) {
            *message = a.message;
            return false;
        }
        // The aligned right picture replaces the layer's own, so the saved project keeps it and
        // the matching below runs against it.
        layer.rightImage = a.right;
        (*json)["aligned"] = QJsonObject{{"changed", a.changed},
                                         {"rotation_deg", a.rotationDeg},
                                         {"scale", a.scale},
                                         {"vertical_px", a.verticalPx},
                                         {"residual_px", a.residualPx},
                                         {"residual_p95_px", a.residualP95Px}};
    }
    const stereo::PairDepth d = stereo::depthFromPair(layer.leftImage, layer.rightImage, layer.width, canvasWidth);
    // A null map marks a failed match, and d.message explains why.
    if (d.map.isNull()) {
        *message = d.message;
        return false;
    }
    *map = d.map;
    (*json)["matches"] = d.matches;
    (*json)["disparity_range_px"] = QJsonArray{d.lowDisparityPx, d.highDisparityPx};
    (*json)["row_error_px"] = d.rowErrorPx;
    (*json)["rectified"] = !d.notRectified;
    // An unrectified pair still yields a map and returns true; the warning only goes into the JSON
    // and to stderr.
    if (d.notRectified) {
        const QString warning = QStringLiteral("the pair is not rectified (matches lie %1 px off their rows); align "
                                               "it first (align, or depthmap --pair --align)")
                                    .arg(d.rowErrorPx, 0, 'f', 1);
        (*json)["warning"] = warning;
        std::fprintf(stderr, "vemo-cli depthmap: warning: %s\n", warning.toUtf8().constData());
    }
    return true;
}

int run(const QStringList& arguments)
{
    cli::Parser parser(
        QStringLiteral("depthmap"),
        QStringLiteral("Gives a layer a depth map, changes its near and far depths, or removes it, and saves the "
                       "project. White in the map is the near depth, black the far one, linear in between; the "
                       "layer's own depth is added to every pixel.\n"
                       "  --from MAP: a picture file (grey, 8 or 16 bits; colour is made grey)\n"
                       "  --ramp linear [--angle DEG]: white to black along DEG, clockwise from left-to-right "
                       "(default 90: white at the top)\n"
                       "  --ramp radial [--center X,Y] [--radius R]: white at the centre, black from the radius "
                       "on; fractions of the picture (default 0.5,0.5 and 0.5)\n"
                       "  --pair [--align]: from the layer's own stereo pair by dense matching; near and far are "
                       "set so that the right view meets the right photograph (--near/--far override them); "
                       "--align first lines the right photograph up with the left one (as the align command)\n"
                       "  without a source: --near/--far change the layer's existing map"));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project or template file"));
    parser.addOption({QStringLiteral("layer"), QStringLiteral("the layer (first in tree order with this name)"),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("map picture file"), QStringLiteral("MAP")});
    parser.addOption({QStringLiteral("ramp"), QStringLiteral("generated map: linear or radial"), QStringLiteral("KIND")});
    parser.addOption({QStringLiteral("angle"), QStringLiteral("linear ramp direction, degrees"), QStringLiteral("DEG")});
    parser.addOption({QStringLiteral("center"), QStringLiteral("radial ramp centre"), QStringLiteral("X,Y")});
    parser.addOption({QStringLiteral("radius"), QStringLiteral("radial ramp radius"), QStringLiteral("R")});
    parser.addOption({QStringLiteral("near"), QStringLiteral("depth of white"), QStringLiteral("N")});
    parser.addOption({QStringLiteral("far"), QStringLiteral("depth of black"), QStringLiteral("F")});
    parser.addOption({QStringLiteral("remove"), QStringLiteral("take the layer's map away")});
    parser.addOption({QStringLiteral("pair"), QStringLiteral("map from the layer's stereo pair")});
    parser.addOption({QStringLiteral("align"), QStringLiteral("with --pair: align the pair first")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("write the project here instead of over PROJECT"), QStringLiteral("OUT")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;

    const bool remove = parser.isSet(QStringLiteral("remove"));
    const bool fromFile = parser.isSet(QStringLiteral("from"));
    const bool ramp = parser.isSet(QStringLiteral("ramp"));
    const bool pair = parser.isSet(QStringLiteral("pair"));
    const bool depths = parser.isSet(QStringLiteral("near")) || parser.isSet(QStringLiteral("far"));
    if (!parser.isSet(QStringLiteral("layer")))
        return usage(QStringLiteral("--layer NAME is required"));
    // Counting the set flags lets at most one source through; for example, --ramp with --pair
    // counts 2 and is refused.
    if (int(remove) + int(fromFile) + int(ramp) + int(pair) > 1)
        return usage(QStringLiteral("choose one of --from, --ramp, --pair, --remove"));
    if (parser.isSet(QStringLiteral("align")) && !pair)
        return usage(QStringLiteral("--align goes with --pair"));
    if (remove && depths)
        return usage(QStringLiteral("--remove takes no --near or --far"));
    // Without a source, changing the existing map's depths is the only possible action, so --near
    // or --far must be given.
    if (!remove && !pair && !depths)
        return usage(QStringLiteral("--near N and --far F are required"));
    int32_t nearDepth = 0, farDepth = 0;
    const bool bothDepths = parser.isSet(QStringLiteral("near")) && parser.isSet(QStringLiteral("far"));
    // A new file or ramp map must be given both ends; --pair sets its own ends and accepts either
    // one as an override.
    if ((fromFile || ramp) && !bothDepths)
        return usage(QStringLiteral("a new map needs both --near N and --far F"));
    // Each value is checked against its own field's limits before being truncated to int32_t.
    double typed = 0;
    if (parser.isSet(QStringLiteral("near"))) {
        if (!cli::limitedValue(parser, QStringLiteral("near"), limits::Field::MapNear, &typed))
            return 2;
        nearDepth = int32_t(typed);
    }
    if (parser.isSet(QStringLiteral("far"))) {
        if (!cli::limitedValue(parser, QStringLiteral("far"), limits::Field::MapFar, &typed))
            return 2;
        farDepth = int32_t(typed);
    }

    const QString path = parser.positionalArguments().at(0);
    CVemoDoc doc;
    QString message;
    // The lock is taken before loading, so the project stays locked through the load and the save.
    if (!cli::lockForWriting(parser, path, &message))
        return cli::fail(message);
    Layer* layer = cli::openProjectLayer(doc, path, parser.value(QStringLiteral("layer")), &message);
    if (!layer)
        return cli::fail(message);

    // The code works on a copy of the current map, so a failure below leaves the layer untouched,
    // and an edit of only near or far keeps the existing picture.
    DepthMap map = layer->depthMap;
    QJsonObject pairJson;
    if (remove) {
        if (map.isNull())
            return cli::fail(QStringLiteral("layer \"%1\" has no depth map").arg(layer->name));
        map = DepthMap();
    } else {
        if (fromFile) {
            // The project must open again: the map counts against the same
            // budget a load checks, weighed from its header before decoding.
            const QSize size = imageheader::readFile(parser.value(QStringLiteral("from"))).size;
            // The new map is weighed from its file header alone, against what the document holds
            // minus the map it replaces, so swapping maps frees the old map's bytes before the new
            // one's are counted.
            if (!pixelbudget::admits(pixelbudget::heldBy(doc) - pixelbudget::pictureBytes(map.picture.size()),
                                     pixelbudget::pictureBytes(size)))
                return cli::fail(pixelbudget::tooLargeText(size));
            // A file that fails to decode leaves a null picture and a message, which the check
            // below reports.
            map.picture = depthmap::readMapFile(parser.value(QStringLiteral("from")), &message);
        } else if (pair) {
            if (!pairDepth(*layer, doc.canvasWidth, parser.isSet(QStringLiteral("align")), &map, &pairJson, &message))
                return cli::fail(message);
        } else if (ramp) {
            map.picture = rampFor(parser, *layer, &message);
            // Messages starting with "layer" come from the missing-picture case and fall through
            // to cli::fail below; all others are option errors and return usage code 2.
            if (map.picture.isNull() && !message.startsWith(QLatin1String("layer")))
                return usage(message);
        } else if (map.isNull()) {
            return cli::fail(QStringLiteral("layer \"%1\" has no depth map; give --from or --ramp").arg(layer->name));
        }
        if (map.picture.isNull())
            return cli::fail(message);
        // Applied after every source, so typed depths override the ones --pair computed.
        if (parser.isSet(QStringLiteral("near")))
            map.near = nearDepth;
        if (parser.isSet(QStringLiteral("far")))
            map.far = farDepth;
    }
    layer->depthMap = map;
    doc.changed = 1;

    const QString out = parser.isSet(QStringLiteral("output")) ? parser.value(QStringLiteral("output")) : path;
    // A template stays a template.
    const SaveResult saved = pathEnding(out, 4) == QLatin1String(".vmt") ? saveTemplate(doc, out) : saveProject(doc, out);
    if (!saved.ok)
        return cli::fail(saved.message + " (" + out + ")");
    QJsonObject result{{"layer", layer->name}, {"output", out}};
    if (!pairJson.isEmpty())
        result["pair"] = pairJson;
    // A removed map is reported as null; otherwise the JSON gives its size, its bit depth and the
    // near and far it was saved with.
    if (map.isNull())
        result["depthMap"] = QJsonValue::Null;
    else
        result["depthMap"] = QJsonObject{{"width", map.picture.width()},
                                         {"height", map.picture.height()},
                                         {"bits", map.picture.depth()},
                                         {"near", map.near},
                                         {"far", map.far}};
    // Printed only after the save has succeeded.
    cli::printJson(result);
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("depthmap", "give a layer a depth map (file or ramp), change or remove it", run);
