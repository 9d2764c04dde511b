/*
 * Implements the warp command, which renders one frame of a contoured layer's depth warp and
 * writes it as PNG. It checks that all four options are present and that the frame number lies
 * inside the sequence. It then opens the project only for reading and finds the first layer in
 * tree order with the given name. For a sub-layer it also finds the parent that owns it.
 * renderLayerFrame draws frame K with N - 1 as the last index, and the frame's size is printed on
 * success.
 */
#include <cstdio>

#include "cli/command.h"
#include "contour/depthwarp.h"
#include "model/imaging.h"
#include "model/vemodoc.h"

namespace {

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("warp"),
                       QStringLiteral("Writes one frame of a contoured layer's depth warp as PNG: frame K of a sequence "
                                      "of N frames, where frame 0 is the left view and frame N-1 the right view."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addOption({QStringLiteral("layer"), QStringLiteral("the contoured layer (first in tree order with this name)"),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("frame"), QStringLiteral("frame number, 0 to N-1"), QStringLiteral("K")});
    parser.addOption({QStringLiteral("of"), QStringLiteral("number of frames (at least 1)"), QStringLiteral("N")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("PNG file to write"),
                      QStringLiteral("OUT")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    // None of the four options has a default, so every one must be given.
    for (const char* option : {"layer", "frame", "of", "output"})
        if (!parser.isSet(QLatin1String(option)))
            return cli::usage(QStringLiteral("warp needs --layer, --frame, --of and -o"));
    bool okK = false, okN = false;
    const int k = parser.value(QStringLiteral("frame")).toInt(&okK);
    const int frames = parser.value(QStringLiteral("of")).toInt(&okN);
    // Example: --of 5 allows --frame 0 to 4, and --of 1 allows only frame 0.
    if (!okK || !okN || frames < 1 || k < 0 || k >= frames)
        return cli::usage(QStringLiteral("--of takes a frame count of at least 1 and --frame a number from 0 to count - 1"));

    CVemoDoc doc;
    QString message;
    if (!cli::openProject(doc, parser.positionalArguments().at(0), &message))
        return cli::fail(message);
    const QString name = parser.value(QStringLiteral("layer"));
    Layer* layer = nullptr;
    // forEachLayer visits every layer, but only the first name match is kept.
    doc.forEachLayer([&](Layer* l) {
        if (!layer && l->name == name)
            layer = l;
    });
    if (!layer)
        return cli::fail(QStringLiteral("no layer named \"%1\"").arg(name));
    // A sub-layer is rendered against its parent, and a top-level layer is its own owner.
    const Layer* owner = layer->isSubLayer() ? doc.parentOf(layer) : layer;
    if (!owner)
        return cli::fail(QStringLiteral("layer \"%1\" has no owner").arg(name));

    // Passing N - 1 as the last index makes frame 0 the left view and frame N - 1 the right; with
    // N = 1 the only frame is 0.
    const QImage frame = renderLayerFrame(*owner, *layer, k, frames - 1);
    if (frame.isNull())
        return cli::fail(QStringLiteral("no frame for layer \"%1\": it has no spans, they do not fit its owner's "
                                        "picture, or memory ran out")
                             .arg(name));
    const QString out = parser.value(QStringLiteral("output"));
    if (!img::encodeFile(frame, out, "image/png"))
        return cli::fail(QStringLiteral("cannot write %1").arg(out));
    std::printf("frame %d of %d: %dx%d pixels\n", k, frames, frame.width(), frame.height());
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("warp", "write one frame of a contoured layer's depth warp as PNG", run);
