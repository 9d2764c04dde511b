/*
 * Implements the check command, which reports a lenticular print's depth budget and, with --fit,
 * rescales every depth to that budget and saves the project. Options are checked against their
 * limits first. The project is then opened with only picture sizes read unless fitting, and the
 * LPI and frame count fall back to the project's LPI and lenticular::defaultFrames.
 * lenticular::depthBudget computes the per-layer figures, and layerJson and budgetJson turn them
 * into the printed JSON. When fitting, the budget is recomputed after lenticular::scaleDepths, so
 * the output shows the fitted figures together with the factor.
 */
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "cli/command.h"
#include "lenticular/depthbudget.h"
#include "lenticular/interlacer.h"
#include "lenticular/lens.h"
#include "model/vemodoc.h"

namespace {

// Near and far depths are written only for a ranged layer; the depth comes from the layer itself,
// the other figures from its budget entry.
QJsonObject layerJson(const lenticular::LayerBudget& b, const Layer& layer)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), b.name);
    o.insert(QStringLiteral("depth"), layer.depth);
    if (b.ranged) {
        o.insert(QStringLiteral("nearDepth"), b.nearDepth);
        o.insert(QStringLiteral("farDepth"), b.farDepth);
    }
    o.insert(QStringLiteral("lenticulesPerStep"), b.perStep);
    o.insert(QStringLiteral("totalLenticules"), b.total);
    o.insert(QStringLiteral("status"), QString::fromLatin1(b.status()));
    return o;
}

QJsonObject budgetJson(const lenticular::DepthBudget& budget, double dpi)
{
    QJsonObject o;
    o.insert(QStringLiteral("lpi"), budget.lpi);
    o.insert(QStringLiteral("dpi"), dpi);
    o.insert(QStringLiteral("frames"), budget.frames);
    // Passed through float first, so the JSON shows the width at single precision.
    o.insert(QStringLiteral("canvasWidth"), double(float(budget.canvasWidth)));
    // The width of one lens, for example 0.025 inch at 40 LPI.
    o.insert(QStringLiteral("lenticuleInches"), 1.0 / budget.lpi);
    QJsonArray layers;
    for (const lenticular::LayerBudget& b : budget.layers)
        layers.append(layerJson(b, *b.layer));
    o.insert(QStringLiteral("layers"), layers);
    // A negative worst index means there is no worst layer, which is written as null.
    if (budget.worst >= 0) {
        const lenticular::LayerBudget& w = budget.layers[size_t(budget.worst)];
        o.insert(QStringLiteral("worst"),
                 QJsonObject{{QStringLiteral("name"), w.name}, {QStringLiteral("lenticulesPerStep"), w.perStep}});
    } else {
        o.insert(QStringLiteral("worst"), QJsonValue());
    }
    o.insert(QStringLiteral("over"), budget.anyOver());
    return o;
}

int run(const QStringList& arguments)
{
    cli::Parser parser(
        QStringLiteral("check"),
        QStringLiteral("Checks the depth budget of a lenticular print: how many lenticules (lens pitches) each layer "
                       "moves between neighbouring frames, |depth| x canvas width / 200 / (N - 1) x LPI, and the "
                       "total across the frames. More than one per step shows double images; a layer in front of "
                       "the print that touches the edge it moves out through is cut by the edge (window). Prints "
                       "JSON; exits 0 whatever the verdict.\n"
                       "With --fit, every depth (depth maps' near and far, contours' relief) is multiplied by one "
                       "factor so that the worst layer moves exactly one lenticule per step, and the project is "
                       "written to OUT. Depths are whole numbers: each becomes the nearest one (halves away from "
                       "zero), so no two layers change places, and the worst layer ends within half a depth unit "
                       "of one lenticule per step (within 0.02 once its depth is 25 or more). The JSON shows the "
                       "figures after fitting and the factor."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addOption({QStringLiteral("lpi"), QStringLiteral("lenses per inch (default: the project's)"), QStringLiteral("L")});
    parser.addOption({QStringLiteral("dpi"), QStringLiteral("printer dots per inch, for the default frame count (300)"),
                      QStringLiteral("D")});
    parser.addOption({QStringLiteral("frames"),
                      QStringLiteral("frames of the print, 2 to 60 (default: the dots under a lens, dpi / lpi)"),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("fit"), QStringLiteral("scale every depth to one lenticule per step; needs -o")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("project to write with --fit"),
                      QStringLiteral("OUT")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    const bool fit = parser.isSet(QStringLiteral("fit"));
    // --fit without -o, or -o without --fit, is a usage error.
    if (fit != parser.isSet(QStringLiteral("output")))
        return cli::usage(QStringLiteral("check: --fit and -o OUT go together"));

    // A value of 0 stands for "not given"; lpi and frames are filled in from the project below
    // when their options are absent.
    double lpi = 0, dpi = lenticular::kBudgetDpi, frames = 0;
    if (parser.isSet(QStringLiteral("lpi")) && !cli::limitedValue(parser, QStringLiteral("lpi"), limits::Field::Lpi, &lpi))
        return 2;
    if (parser.isSet(QStringLiteral("dpi")) && !cli::limitedValue(parser, QStringLiteral("dpi"), limits::Field::PrintDpi, &dpi))
        return 2;
    if (parser.isSet(QStringLiteral("frames"))
        && !cli::limitedValue(parser, QStringLiteral("frames"), limits::Field::Frames, &frames))
        return 2;

    CVemoDoc doc;
    QString message;
    // Depths, rectangles and spans are all the budget needs: no pixels are decoded.
    if (!cli::openProject(doc, parser.positionalArguments().at(0), &message,
                          fit ? LoadPictures::Decode : LoadPictures::SizesOnly))
        return cli::fail(message);
    if (!parser.isSet(QStringLiteral("lpi"))) {
        lpi = lenticular::lpiOf(doc.lpi);
        // The project's own LPI must also lie within the allowed range; otherwise the user is
        // asked to give --lpi.
        if (!limits::allowed(limits::Field::Lpi, lpi))
            return cli::usage(QStringLiteral("check: the project's LPI is %1; give --lpi").arg(lpi));
    }
    if (!parser.isSet(QStringLiteral("frames")))
        frames = lenticular::defaultFrames(dpi, lpi);
    if (!doc.firstLayer)
        return cli::fail(QStringLiteral("check: the project has no layers"));

    // frames comes from the option parser as a double and is truncated to an int here.
    const lenticular::DepthBudget budget = lenticular::depthBudget(doc, lpi, int(frames));
    if (!fit) {
        cli::printJson(budgetJson(budget, dpi));
        return 0;
    }
    const double factor = lenticular::fitFactor(budget);
    // Written as !(factor > 0) so that a zero, negative or NaN factor all end here, and nothing is
    // written.
    if (!(factor > 0))
        return cli::fail(QStringLiteral("check: no layer of the print has any depth (every depth is 0); nothing to fit, nothing written"));
    lenticular::scaleDepths(doc, factor);
    // The project is saved before any JSON is printed, so a failed save prints nothing.
    if (!cli::saveProjectTo(doc, parser.value(QStringLiteral("output")), &message))
        return cli::fail(message);
    // The budget is recomputed from the scaled document, not reused from above, so it shows the
    // depths that were saved.
    QJsonObject out = budgetJson(lenticular::depthBudget(doc, lpi, int(frames)), dpi);
    out.insert(QStringLiteral("factor"), factor);
    cli::printJson(out);
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("check", "check a print's depth budget (lenticules per frame); --fit scales the depths", run);
