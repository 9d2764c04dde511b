/*
 * Implements the interlace command, which writes the interlaced print of a project. Options are
 * checked and gathered into PrintSettings and TiffOptions before the project is loaded. Afterwards
 * the lpi and frame defaults are taken from the project and the dpi, the canvas may be rescaled,
 * and the effective lens is checked for frames and for the pitch question. A RowSink for OUT is
 * then fed by interlaceProject, which reports progress to stderr. During the run, SIGINT only sets
 * an atomic flag, which interlaceProject is given to poll.
 */
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "lenticular/interlacer.h"
#include "model/rowsink.h"
#include "model/vemodoc.h"
#include "view/viewgeometry.h"

namespace {

// Set only by onInterrupt and never reset in this file; it reaches interlaceProject as a pointer.
std::atomic<bool> interrupted{false};

// Declared extern "C" to match the C function pointer that std::signal takes; its only work is
// storing the flag.
extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

int run(const QStringList& arguments)
{
    cli::Parser parser(
        QStringLiteral("interlace"),
        QStringLiteral("Writes the interlaced picture of a lenticular print, by the ending of OUT: .tif (Deflate unless --compression says otherwise, "
                       "BigTIFF past 4 GB), .bmp or .jpg (quality 100), each with its resolution; TIFF and JPEG "
                       "say they are sRGB, or with --cmyk are CMYK for a press, its profile embedded.\n"
                       "  --mode layer:    N viewpoints of the project (the 3D picture; default).\n"
                       "  --mode sequence: the visible top-level layers, last to first (a flip).\n"
                       "When a lens gets fewer printer dots than there are frames the picture blurs; the command "
                       "then stops with that question unless --yes answers it."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addOption({QStringLiteral("lpi"), QStringLiteral("lenses per inch (default: the project's)"), QStringLiteral("L")});
    parser.addOption({QStringLiteral("dpi"), QStringLiteral("printer dots per inch"), QStringLiteral("D")});
    parser.addOption({QStringLiteral("frames"),
                      QStringLiteral("viewpoints for --mode layer, 2 to 60 (default: the dots under a lens, dpi / lpi)"),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("mode"), QStringLiteral("layer or sequence"), QStringLiteral("MODE")});
    parser.addOption({QStringLiteral("phase"), QStringLiteral("shifts the lenses by this part of a lens (e.g. 0.25)"),
                      QStringLiteral("X")});
    parser.addOption({QStringLiteral("horizontal"), QStringLiteral("lenses run across the picture (for flips)")});
    parser.addOption({QStringLiteral("marks"), QStringLiteral("add crop marks and lens-pitch lines on a white margin")});
    parser.addOption({QStringLiteral("nearest"), QStringLiteral("each dot takes the one frame under its centre")});
    parser.addOption({QStringLiteral("size"),
                      QStringLiteral("print the canvas at this size in inches, the layers scaled with it"),
                      QStringLiteral("WxH")});
    parser.addOption({QStringLiteral("compression"), QStringLiteral("TIFF codec: deflate (default), lzw or none"),
                      QStringLiteral("CODEC")});
    parser.addOption({QStringLiteral("cmyk"),
                      QStringLiteral("convert for a press through its CMYK ICC profile (.tif or .jpg OUT)"),
                      QStringLiteral("PROFILE")});
    parser.addOption({QStringLiteral("intent"),
                      QStringLiteral("with --cmyk: perceptual (default), relative, saturation or absolute"),
                      QStringLiteral("INTENT")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("print even when the lenses get fewer dots than frames")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("file to write"),
                      QStringLiteral("OUT")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;

    // Both --dpi and the output file are required; isSet("output") also covers the short name -o.
    if (!parser.isSet(QStringLiteral("output")) || !parser.isSet(QStringLiteral("dpi")))
        return cli::usage(QStringLiteral("interlace needs --dpi and -o"));
    const QString out = parser.value(QStringLiteral("output"));
    if (lenticular::fileTypeForPath(out) == lenticular::FileType::None)
        return cli::usage(QStringLiteral("interlace: OUT must end in .tif, .bmp or .jpg"));

    lenticular::PrintSettings settings;
    // limitedValue checks the value against the named limits field; on failure run returns 2 with
    // no message of its own here.
    if (!cli::limitedValue(parser, QStringLiteral("dpi"), limits::Field::PrintDpi, &settings.lens.dpi))
        return 2;
    if (parser.isSet(QStringLiteral("lpi")) && !cli::limitedValue(parser, QStringLiteral("lpi"), limits::Field::Lpi, &settings.lens.lpi))
        return 2;
    if (parser.isSet(QStringLiteral("frames"))) {
        double frames = 0;
        if (!cli::limitedValue(parser, QStringLiteral("frames"), limits::Field::Frames, &frames))
            return 2;
        // The frame count is read as a double and truncated by int().
        settings.lens.frames = int(frames);
    }
    const QString mode = parser.isSet(QStringLiteral("mode")) ? parser.value(QStringLiteral("mode")) : QStringLiteral("layer");
    if (mode == QLatin1String("sequence"))
        settings.mode = lenticular::OutputMode::BySequence;
    else if (mode != QLatin1String("layer"))
        return cli::usage(QStringLiteral("interlace: --mode is layer or sequence"));
    lenticular::TiffOptions tiff;
    // The short-circuit means --compression fails for an unknown name, or for any OUT that is not
    // a TIFF.
    if (parser.isSet(QStringLiteral("compression"))
        && (!lenticular::tiffCompressionFromName(parser.value(QStringLiteral("compression")), &tiff.compression)
            || lenticular::fileTypeForPath(out) != lenticular::FileType::Tiff))
        return cli::usage(QStringLiteral("interlace: --compression is deflate, lzw or none, for a .tif OUT"));
    if (parser.isSet(QStringLiteral("phase"))
        && !cli::limitedValue(parser, QStringLiteral("phase"), limits::Field::Phase, &settings.lens.phase))
        return 2;
    settings.lens.horizontal = parser.isSet(QStringLiteral("horizontal"));
    settings.lens.nearest = parser.isSet(QStringLiteral("nearest"));
    settings.marks = parser.isSet(QStringLiteral("marks"));
    double width = 0, height = 0;
    if (parser.isSet(QStringLiteral("size"))) {
        // The split is on x or X, so "24x36" gives two parts. "24x36x2" gives three, and "24"
        // gives one; both are usage errors, as is a side that the canvas limits reject.
        const QStringList parts = parser.value(QStringLiteral("size")).split(QRegularExpression(QStringLiteral("[xX]")));
        if (parts.size() != 2 || limits::read(limits::Field::CanvasWidth, parts[0], &width) != limits::Reading::Ok
            || limits::read(limits::Field::CanvasHeight, parts.value(1), &height) != limits::Reading::Ok)
            return cli::usage(QStringLiteral("interlace: --size takes WxH in inches, e.g. 24x36; ")
                              + limits::cliMessage(limits::Field::CanvasWidth, QStringLiteral("each side")));
    }

    // The intent goes into tiff.press before loadPress runs, and --intent without --cmyk is a
    // usage error.
    if (parser.isSet(QStringLiteral("intent"))
        && (!parser.isSet(QStringLiteral("cmyk"))
            || !colour::intentFromName(parser.value(QStringLiteral("intent")), &tiff.press.intent)))
        return cli::usage(QStringLiteral("interlace: --intent is perceptual, relative, saturation or absolute, with --cmyk"));
    if (parser.isSet(QStringLiteral("cmyk"))) {
        // Only BMP is refused here; both .tif and .jpg reach the profile load.
        if (lenticular::fileTypeForPath(out) == lenticular::FileType::Bmp)
            return cli::usage(QStringLiteral("interlace: --cmyk needs a .tif or .jpg OUT (BMP is RGB only)"));
        const QString path = parser.value(QStringLiteral("cmyk"));
        const colour::ProfileError error = colour::loadPress(path, &tiff.press);
        if (error != colour::ProfileError::None)
            return cli::fail(QStringLiteral("interlace: ") + colour::profileErrorText(error, path));
    }

    CVemoDoc doc;
    QString message;
    if (!cli::openProject(doc, parser.positionalArguments().at(0), &message))
        return cli::fail(message);
    // lpi must be settled first, because the frame default is computed from dpi and the resolved
    // lpi.
    if (!parser.isSet(QStringLiteral("lpi")))
        settings.lens.lpi = lenticular::lpiOf(doc.lpi);
    if (!parser.isSet(QStringLiteral("frames")))
        settings.lens.frames = lenticular::defaultFrames(settings.lens.dpi, settings.lens.lpi);
    // The scale factors use the old canvas size, so they are computed before the canvas is
    // replaced. For a 12-inch-wide canvas printed with --size 24x36, the width factor passed is 12
    // / 24 = 0.5.
    if (width > 0) {
        // As the grating panel does when the content follows the canvas.
        viewgeo::ScaleAllLayers(doc, float(doc.canvasWidth / width), float(doc.canvasHeight / height));
        doc.canvasWidth = float(width);
        doc.canvasHeight = float(height);
    }

    const lenticular::LensSettings lens = lenticular::effectiveLens(doc, settings);
    // A lens with no frames stops the command before any file is opened.
    if (lens.frames < 1)
        return cli::fail(QString::fromUtf8(lenticular::kNoFrames));
    const QString question = lenticular::pitchQuestion(lens);
    // A non-empty question stops the command unless --yes is set; the question is printed with
    // "(--yes)" appended as the hint.
    if (!question.isEmpty() && !parser.isSet(QStringLiteral("yes")))
        return cli::fail(question + QStringLiteral(" (--yes)"));

    std::unique_ptr<lenticular::RowSink> sink = lenticular::openFile(out, tiff);
    const lenticular::PrintLayout layout = lenticular::printLayout(doc, settings);
    int shown = -1;
    // Prints only when the whole-number percent changes. For example, done 3 of 7 gives 300 / 7 =
    // 42; a total of 0 counts as 100. The 64-bit product keeps 100 * done from overflowing, and \r
    // rewrites the same line.
    auto progress = [&shown, &layout](int done, int total) {
        const int percent = total > 0 ? int(100LL * done / total) : 100;
        if (percent == shown)
            return;
        shown = percent;
        std::fprintf(stderr, "\rinterlace %d x %d: %3d%%", layout.width, layout.height, percent);
        std::fflush(stderr);
    };
    // Ctrl+C stops at the next band and leaves no half-written file.
    auto previous = std::signal(SIGINT, onInterrupt);
    const lenticular::PrintResult result = lenticular::interlaceProject(doc, settings, *sink, progress, &interrupted);
    std::signal(SIGINT, previous);
    // shown stays -1 when progress was never printed, and then no newline is needed to end the
    // progress line.
    if (shown >= 0)
        std::fputc('\n', stderr);
    // A cancelled run is reported separately from other failures, with its own message.
    if (result.status == lenticular::PrintResult::Cancelled)
        return cli::fail(QStringLiteral("interlace: interrupted; nothing written"));
    if (!result.ok())
        return cli::fail(result.message + " (" + out + ")");
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("interlace", "write the interlaced picture of a lenticular print", run);
