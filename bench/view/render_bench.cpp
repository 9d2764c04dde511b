// Rendering of a 10-layer project: the left view at 300 dpi, the anaglyph
// at 150 dpi and the pair at 300 dpi, on a 6 × 9 and a 24 × 36-inch canvas;
// and the anaglyph combination next to ImageMagick's `composite -stereo`
// working from the same two view images. Run one benchmark per process
// (--benchmark_filter) for a peak memory that belongs to it alone.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPainter>

#include <cstdlib>
#include <memory>

#include "bench/view/benchproject.h"
#include "peak_memory.h"
#include "view/exports.h"
#include "view/render.h"

namespace {

struct Canvas {
    float w, h;
};
const Canvas kCanvases[] = {{6, 9}, {24, 36}};

CVemoDoc& project(int canvas)
{
    static std::unique_ptr<CVemoDoc> docs[2];
    if (!docs[canvas]) {
        docs[canvas] = std::make_unique<CVemoDoc>();
        benchproject::build(*docs[canvas], kCanvases[canvas].w, kCanvases[canvas].h);
    }
    return *docs[canvas];
}

void label(benchmark::State& state, const QImage& picture)
{
    state.SetLabel(std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(double(picture.width()) * picture.height() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// What the project itself takes: the base line of every peak below.
void BM_ProjectOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(project(int(state.range(0))).firstLayer);
    reportPeakMemory(state);
}
BENCHMARK(BM_ProjectOnly)->Arg(0)->Arg(1);

void BM_LeftView300(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    QString message;
    QImage picture;
    for (auto _ : state) {
        picture = QImage();   // one picture alive at a time, as in an export
        picture = exports::viewPicture(doc, true, 300, &message);
        benchmark::DoNotOptimize(picture.constBits());
    }
    label(state, picture);
    reportPeakMemory(state);
}
BENCHMARK(BM_LeftView300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same picture drawn by the platform's painter, one thread, for comparison.
void BM_LeftView300QPainter(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    QImage picture = img::create(canvasPixelSize(doc, 300).width(), canvasPixelSize(doc, 300).height());
    img::setDpi(picture, 300, 300);
    for (auto _ : state) {
        img::Surface surface(&picture, img::Surface::Inch);
        surface.clear(0xFF000000u);
        for (const render::Placement& p : viewPlacements(doc, true))
            surface.drawImage(*p.image, p.rect);
    }
    label(state, picture);
    reportPeakMemory(state);
}
BENCHMARK(BM_LeftView300QPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Anaglyph150(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    QString message;
    QImage picture;
    for (auto _ : state) {
        picture = QImage();   // one picture alive at a time, as in an export
        picture = exports::anaglyphPicture(doc, &message);
        benchmark::DoNotOptimize(picture.constBits());
    }
    label(state, picture);
    reportPeakMemory(state);
}
BENCHMARK(BM_Anaglyph150)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Pair300(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    QString message;
    QImage picture;
    for (auto _ : state) {
        picture = QImage();   // one picture alive at a time, as in an export
        picture = exports::pairPicture(doc, &message);
        benchmark::DoNotOptimize(picture.constBits());
    }
    label(state, picture);
    reportPeakMemory(state);
}
BENCHMARK(BM_Pair300)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// --- The anaglyph from two finished view images --------------------------

// The two 150-dpi views of a canvas, written once as raw BGRA files that
// both sides read: no decoder cost on either side.
struct Views {
    int width = 0, height = 0;
    QString left, right;
};

// The raw pictures the file benchmarks read and write, in a folder of
// their own that goes away with the program.
QString scratchPath(const QString& name)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vemo_bench_XXXXXX"));
    return dir.filePath(name);
}

const Views& views(int canvas)
{
    static Views cached[2];
    Views& v = cached[canvas];
    if (v.width)
        return v;
    const CVemoDoc& doc = project(canvas);
    QString message;
    for (bool showLeft : {true, false}) {
        const QImage picture = exports::viewPicture(doc, showLeft, 150, &message);
        const QString path = scratchPath(QStringLiteral("%1_%2.bgra").arg(canvas).arg(showLeft ? "left" : "right"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
        (showLeft ? v.left : v.right) = path;
        v.width = picture.width();
        v.height = picture.height();
    }
    return v;
}

QImage readRaw(const QString& path, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    file.read(reinterpret_cast<char*>(image.bits()), image.sizeInBytes());
    return image;
}

void BM_AnaglyphCombineFiles(benchmark::State& state)
{
    const Views& v = views(int(state.range(0)));
    const QString out = scratchPath(QStringLiteral("out.bgra"));
    for (auto _ : state) {
        QImage left = readRaw(v.left, v.width, v.height);
        const QImage right = readRaw(v.right, v.width, v.height);
        for (int y = 0; y < v.height; ++y)
            combineAnaglyphRow(reinterpret_cast<QRgb*>(left.scanLine(y)),
                               reinterpret_cast<const QRgb*>(right.constScanLine(y)), v.width);
        QFile file(out);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(left.constBits()), left.sizeInBytes());
    }
    state.SetLabel(std::to_string(v.width) + "x" + std::to_string(v.height));
    reportPeakMemory(state);
}
BENCHMARK(BM_AnaglyphCombineFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ImageMagickStereo(benchmark::State& state)
{
    const Views& v = views(int(state.range(0)));
    const QString size = QStringLiteral("%1x%2").arg(v.width).arg(v.height);
    // composite -stereo: red from the left view, green and blue from the
    // right one. /usr/bin/time records its peak memory: a forked child
    // would report ours.
    const QString peakFile = scratchPath(QStringLiteral("im.peak"));
    const QByteArray command =
        QStringLiteral("/usr/bin/time -f %M -o %1 composite -size %2 -depth 8 -stereo +0+0 BGRA:%3 BGRA:%4 "
                       "BGRA:%5")
            .arg(peakFile, size, v.right, v.left, scratchPath(QStringLiteral("im.bgra")))
            .toUtf8();
    for (auto _ : state) {
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("composite failed");
            break;
        }
    }
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly))
        state.counters["composite_peak_MiB"] = peak.readAll().trimmed().toDouble() / 1024.0;
    state.SetLabel(size.toStdString());
    reportPeakMemory(state);
}
BENCHMARK(BM_ImageMagickStereo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
