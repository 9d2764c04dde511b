/*
 * Implements the align command. It locks and opens one named layer of a project, checks that the
 * layer is a stereo pair, and fits the right picture to the left with stereo::alignPair. It then
 * applies the result as a stereo::AlignEdit, optionally with a depth derived from the median
 * disparity. The project is saved to PROJECT or to --output, and the alignment summary is printed
 * as JSON only after that save succeeds. Every failure returns through cli::fail or cli::usage
 * before anything is written.
 */
#include <QJsonObject>

#include "cli/command.h"
#include "cli/layerarg.h"
#include "model/layer.h"
#include "model/vemodoc.h"
#include "stereo/pairalign.h"

namespace {

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("align"),
                       QStringLiteral("Lines up a pair layer's right picture with its left one (rotation, scale and "
                                      "vertical offset, fitted to the rows of matched features alone, so horizontal disparity "
                                      "is kept and a pair already on its rows is left as it is), prints what was "
                                      "corrected and the row error left over all matches (median and 95th "
                                      "percentile) as JSON and saves the project."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addOption({QStringLiteral("layer"), QStringLiteral("the pair layer to align"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("set-depth"),
                      QStringLiteral("also set the layer's depth so that the median disparity lies on the print surface")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("write the project here instead of over PROJECT"), QStringLiteral("OUT.vmx")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    // The parser treats --layer as optional, so a missing one is refused here as a usage error.
    if (!parser.isSet(QStringLiteral("layer")))
        return cli::usage(QStringLiteral("align: --layer NAME is required"));

    const QString path = parser.positionalArguments().at(0);
    CVemoDoc doc;
    QString message;
    // The lock is taken before loading, so the project stays locked across the load, the edit and
    // the save.
    if (!cli::lockForWriting(parser, path, &message))
        return cli::fail(message);
    Layer* layer = cli::openProjectLayer(doc, path, parser.value(QStringLiteral("layer")), &message);
    if (!layer)
        return cli::fail(message);
    // An empty message means the layer passed the pair check.
    message = stereo::checkPairLayer(layer);
    if (!message.isEmpty())
        return cli::fail(message);
    const stereo::Alignment a = stereo::alignPair(layer->leftImage, layer->rightImage);
    if (!a.ok)
        return cli::fail(a.message);

    const bool setDepth = parser.isSet(QStringLiteral("set-depth"));
    // The edit holds the layer, its current right picture and depth, the aligned picture and the
    // depth to take. Without --set-depth the last equals the current depth, so only the picture
    // changes.
    const stereo::AlignEdit edit{layer, layer->rightImage, a.right, layer->depth,
                                 setDepth ? stereo::depthForDisparity(a.medianDisparityPx, layer->leftImage.width(),
                                                                      layer->width, doc.canvasWidth)
                                          : layer->depth};
    edit.apply();
    doc.changed = 1;
    // Without --output the project is overwritten in place.
    const QString out = parser.isSet(QStringLiteral("output")) ? parser.value(QStringLiteral("output")) : path;
    if (!cli::saveProjectTo(doc, out, &message))
        return cli::fail(message);
    // Built after apply(), so "depth" reports the layer's depth as it was saved.
    QJsonObject json{{QStringLiteral("layer"), layer->name},
                     {QStringLiteral("matches"), a.matches},
                     {QStringLiteral("inliers"), a.inliers},
                     {QStringLiteral("rotation_deg"), a.rotationDeg},
                     {QStringLiteral("scale"), a.scale},
                     {QStringLiteral("vertical_px"), a.verticalPx},
                     {QStringLiteral("changed"), a.changed},
                     {QStringLiteral("residual_px"), a.residualPx},
                     {QStringLiteral("residual_p95_px"), a.residualP95Px},
                     {QStringLiteral("median_disparity_px"), a.medianDisparityPx},
                     {QStringLiteral("depth"), layer->depth}};
    cli::printJson(json);
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("align", "line up a stereo pair layer's right picture with its left one", run);
