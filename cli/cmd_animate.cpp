/*
 * Implements the animate command. It checks the numeric options and the output ending before
 * touching the project. It then opens the project, renders count viewpoint frames through
 * anim::viewpointFrames, and hands them with the bounce, delay and width settings to
 * anim::writeAnimation, whose result is echoed as JSON. Bad options end with exit code 2 and a
 * message on stderr; project, memory and writing failures go through cli::fail.
 */
#include <QJsonObject>

#include <cstdio>

#include "cli/command.h"
#include "frames/animexport.h"
#include "model/vemodoc.h"

namespace {

// An absent option leaves *value at its default and passes. A present one must parse as an integer
// within lo..hi inclusive, so --count 1 or --count ten fails. *value is overwritten even when the
// check fails.
bool intOption(const cli::Parser& parser, const char* name, int lo, int hi, int* value)
{
    if (!parser.isSet(QLatin1String(name)))
        return true;
    bool ok = false;
    *value = parser.value(QLatin1String(name)).toInt(&ok);
    return ok && *value >= lo && *value <= hi;
}

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("animate"),
                       QStringLiteral("Writes the project's viewpoint frames, left to right, as a looping animated "
                                      "GIF or WebP (by the ending of OUT), and prints what it wrote as JSON."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("animation to write (.gif or .webp)"));
    parser.addOption({QStringLiteral("count"), QStringLiteral("number of viewpoints (default 15, 2 to 200)"), QStringLiteral("N")});
    parser.addOption({QStringLiteral("bounce"), QStringLiteral("play back from the last frame to the second as well")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("milliseconds per frame (default 100, 10 to 60000)"),
                      QStringLiteral("MS")});
    parser.addOption({QStringLiteral("width"), QStringLiteral("width in pixels (default: the frames' own)"), QStringLiteral("PX")});
    int code = 0;
    if (!parser.parse(arguments, &code, 2, 2))
        return code;
    int count = 15, delay = 100, width = 0;
    // The checks short-circuit, so the first bad option stops the rest, and one combined message
    // states all three ranges.
    if (!intOption(parser, "count", 2, 200, &count) || !intOption(parser, "delay", 10, anim::kMaxDelayMs, &delay)
        || !intOption(parser, "width", 16, anim::kMaxWidth, &width)) {
        std::fprintf(stderr, "vemo-cli animate: --count takes 2 to 200, --delay 10 to %d, --width 16 to %d\n",
                     anim::kMaxDelayMs, anim::kMaxWidth);
        return 2;
    }
    const QString out = parser.positionalArguments().at(1);
    // The ending is checked before the project is opened, so a wrong name costs no loading.
    if (anim::formatForPath(out) == anim::Format::Unknown) {
        std::fprintf(stderr, "vemo-cli animate: OUT must end in .gif or .webp\n");
        return 2;
    }

    CVemoDoc doc;
    QString message;
    if (!cli::openProject(doc, parser.positionalArguments().at(0), &message))
        return cli::fail(message);
    if (!doc.firstLayer)
        return cli::fail(QStringLiteral("animate: the project has no layers"));
    std::vector<QImage> frames;
    // A false return is reported as running out of memory for the frames.
    if (!anim::viewpointFrames(doc, count, &frames))
        return cli::fail(QStringLiteral("animate: not enough memory for the frames"));
    anim::Options options;
    options.bounce = parser.isSet(QStringLiteral("bounce"));
    options.delayMs = delay;
    // A width of 0, the default, leaves the frames at their own size.
    options.width = width;
    const anim::Result result = anim::writeAnimation(frames, out, options);
    if (!result.ok)
        return cli::fail(result.message + QStringLiteral(" (") + out + QLatin1Char(')'));
    cli::printJson(QJsonObject{{QStringLiteral("file"), out},
                               {QStringLiteral("format"), anim::formatForPath(out) == anim::Format::Gif ? "gif" : "webp"},
                               {QStringLiteral("frames"), result.frames},
                               {QStringLiteral("width"), result.size.width()},
                               {QStringLiteral("height"), result.size.height()},
                               {QStringLiteral("delay"), delay}});
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("animate", "write the viewpoint frames as an animated GIF or WebP", run);
