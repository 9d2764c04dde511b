/*
 * Implements the separate command, which reads a contour from a JSON file and cuts the region it
 * encloses, or an edge strip, out of a named top-level layer into a sub-layer. The contour is
 * classified against the owner's left picture, and that class picks the new sub-layer's kind. With
 * --into, an existing sub-layer receives the contour instead. The project is saved only after
 * separateLayer reports success, and then a one-line summary of the sub-layer's kind, spans,
 * picture size and placement is printed.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "contour/contourops.h"
#include "contour/contourtext.h"
#include "contour/separation.h"
#include "model/names.h"
#include "model/projectjson.h"
#include "model/vemodoc.h"

namespace {

// The contour as `vemo-cli info` prints it: either the contour object
// itself or a layer object that holds one under "contour".
std::unique_ptr<ContourSet> readContour(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return nullptr;
    }
    QJsonParseError parseError{};
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A file that is not JSON, or whose top level is not an object, is rejected here with the
    // parser's explanation.
    if (!json.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object (%2)").arg(path, parseError.errorString());
        return nullptr;
    }
    QJsonObject object = json.object();
    // A layer object is unwrapped to its contour only when it has no anchors of its own, so a bare
    // contour object passes through unchanged.
    if (!object.contains(QLatin1String("anchors")) && object.value(QLatin1String("contour")).isObject())
        object = object.value(QLatin1String("contour")).toObject();
    if (!object.value(QLatin1String("anchors")).isArray()) {
        *error = QStringLiteral("%1 holds no \"anchors\" array").arg(path);
        return nullptr;
    }
    QString why;
    // contourFromJson explains a rejection through why, which is passed on together with the file
    // name.
    std::unique_ptr<ContourSet> set(contourFromJson(object, &why));
    if (!set)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return set;
}

// Maps a failed separation to the text shown to the user. Any result other than the two named ones
// reads as no contour.
const char* resultText(int result)
{
    switch (result) {
    case SeparateResult::Refused: return contourText::kAnchorOutOfBounds;
    case SeparateResult::OutOfMemory: return contourText::kOutOfMemory;
    default: return contourText::kNoContour;
    }
}

uint16_t kindFor(int contourClass)
{
    // Each edge class becomes a strip on its side, and every other class becomes a plain region.
    switch (contourClass) {
    case ContourClass::LeftEdge: return LayerKind::LeftStrip;
    case ContourClass::RightEdge: return LayerKind::RightStrip;
    default: return LayerKind::Region;
    }
}

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("separate"),
                       QStringLiteral("Cuts the region a contour encloses (or an edge strip) out of a top-level layer "
                                      "into a sub-layer with its own relief, as the contour tool's separation does."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addOption({QStringLiteral("layer"), QStringLiteral("the top-level layer to cut from"), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("contour"),
                      QStringLiteral("contour set as JSON, in the shape `vemo-cli info` prints"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("name of the new sub-layer"), QStringLiteral("NEW")});
    parser.addOption({QStringLiteral("into"),
                      QStringLiteral("give the contour to this existing sub-layer and separate it instead"),
                      QStringLiteral("SUBLAYER")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("project file to write (default: overwrite PROJECT)"), QStringLiteral("OUT")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    const bool into = parser.isSet(QStringLiteral("into"));
    // into == isSet(name) is true when both or neither of --into and --name were given, and the
    // command refuses either case.
    if (!parser.isSet(QStringLiteral("layer")) || !parser.isSet(QStringLiteral("contour")) ||
        into == parser.isSet(QStringLiteral("name")))
        return cli::usage(QStringLiteral("separate needs --layer, --contour and exactly one of --name and --into"));

    const QString path = parser.positionalArguments().at(0);
    CVemoDoc doc;
    QString message;
    // As in the other writing commands, the lock on the output file is taken before the project is
    // read.
    if (!cli::lockForWriting(parser, path, &message))
        return cli::fail(message);
    if (!cli::openProject(doc, path, &message))
        return cli::fail(message);

    const QString ownerName = parser.value(QStringLiteral("layer"));
    Layer* owner = nullptr;
    // Only the top-level list is searched. The whole list is walked so that a second layer with
    // the same name is refused as ambiguous instead of the first being used.
    for (Layer* top = doc.firstLayer; top; top = top->next) {
        if (top->name != ownerName)
            continue;
        if (owner)
            return cli::fail(QString::fromUtf8(contourText::kDuplicateOwner));
        owner = top;
    }
    if (!owner)
        return cli::fail(QStringLiteral("no top-level layer named \"%1\"").arg(ownerName));
    // The contour is classified against the left picture, so a layer without one cannot be cut.
    if (owner->leftImage.isNull())
        return cli::fail(QStringLiteral("layer \"%1\" has no picture to cut from").arg(ownerName));

    std::unique_ptr<ContourSet> set = readContour(parser.value(QStringLiteral("contour")), &message);
    if (!set)
        return cli::fail(message);
    const int contourClass = classifyContour(*set, owner->leftImage);
    if (contourClass == ContourClass::None)
        return cli::fail(QString::fromUtf8(contourText::kNoContour));

    Layer* layer = nullptr;
    std::unique_ptr<Layer> created;
    if (into) {
        const QString subName = parser.value(QStringLiteral("into"));
        // The first sub-layer of the owner with the given name is used, and its existing contour
        // is replaced.
        for (Layer* sub = owner->firstChild; sub && !layer; sub = sub->next)
            if (sub->name == subName)
                layer = sub;
        if (!layer)
            return cli::fail(QStringLiteral("layer \"%1\" has no sub-layer named \"%2\"").arg(ownerName, subName));
        layer->contour = std::move(set);
    } else {
        // The new layer stays owned by created until insertSubLayerFront takes it through release.
        created.reset(CVemoDoc::newLayer());
        layer = created.get();
        layer->name = fitName(parser.value(QStringLiteral("name")));
        layer->ownerName = owner->name;
        layer->contour = std::move(set);
        layer->visible = 1;
        layer->depth = 0;
        layer->kind = kindFor(contourClass);
        // Newest first, so the regions separated earlier stand behind it.
        CVemoDoc::insertSubLayerFront(owner, created.release());
    }

    // On failure the command returns before saving, so neither the new sub-layer nor the replaced
    // contour reaches the file.
    const int result = separateLayer(*layer, *owner);
    if (result != SeparateResult::Separated)
        return cli::fail(QString::fromUtf8(resultText(result)));

    doc.changed = 1;
    const QString out = parser.isSet(QStringLiteral("output")) ? parser.value(QStringLiteral("output")) : path;
    if (!cli::saveProjectTo(doc, out, &message))
        return cli::fail(message);
    // The pixel size is taken from the left picture, or from the right when the left is empty;
    // position and size are printed in inches.
    std::printf("%s: kind 0x%X, %d spans, %dx%d pixels at (%g, %g) in, %g x %g in\n", layer->name.toUtf8().constData(),
                unsigned(layer->kind), layer->spanCount(),
                layer->leftImage.isNull() ? layer->rightImage.width() : layer->leftImage.width(),
                layer->leftImage.isNull() ? layer->rightImage.height() : layer->leftImage.height(), double(layer->x),
                double(layer->y), double(layer->width), double(layer->height));
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("separate", "cut a contoured region out of a layer into a sub-layer", run);
