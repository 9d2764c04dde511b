// Interlacing alone: 15 given frames of 3600 × 2400 pixels under 60.12
// lenses per inch at 600 dpi, by the box filter and by the nearest frame,
// next to ImageMagick doing the nearest-frame interlacing from the same
// frames (a mask-composite recipe and an -fx one). The ImageMagick runs
// check that its picture equals ours pixel for pixel. Run one benchmark per
// process (--benchmark_filter) for a peak memory that belongs to it alone.

#include <QFile>

#include <cstdlib>
#include <vector>

#include "lenticular/interlacer.h"
#include "model/imaging.h"
#include "peak_memory.h"

namespace {

constexpr int kWidth = 3600, kHeight = 2400, kFrames = 15;
constexpr double kLpi = 60.12, kDpi = 600;

lenticular::LensSettings lens(bool nearest)
{
    lenticular::LensSettings l;
    l.lpi = kLpi;
    l.dpi = kDpi;
    l.frames = kFrames;
    l.nearest = nearest;
    return l;
}

// Photograph-like frames: smooth gradients with noise, each viewpoint moved
// a little, so that no two frames agree.
const std::vector<QImage>& frames()
{
    static std::vector<QImage> out;
    if (out.empty()) {
        for (int k = 0; k < kFrames; ++k) {
            QImage f = img::create(kWidth, kHeight);
            uint32_t noise = 777u + uint32_t(k);
            for (int y = 0; y < kHeight; ++y) {
                auto* row = reinterpret_cast<QRgb*>(f.scanLine(y));
                for (int x = 0; x < kWidth; ++x) {
                    noise = noise * 1664525u + 1013904223u;
                    const int n = int(noise >> 29);
                    row[x] = qRgb(((x + 9 * k) * 255 / kWidth + n) & 0xFF, (y * 255 / kHeight + k * 11) & 0xFF,
                                  ((x ^ y) + n * k) & 0xFF);
                }
            }
            out.push_back(f);
        }
    }
    return out;
}

void BM_Interlace(benchmark::State& state)
{
    const bool nearest = state.range(0) != 0;
    frames();
    for (auto _ : state) {
        lenticular::NullSink sink;
        if (!lenticular::interlaceImages(frames(), lens(nearest), sink).ok())
            state.SkipWithError("interlacing failed");
    }
    state.SetLabel(nearest ? "nearest" : "box");
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    reportPeakMemory(state);
}
BENCHMARK(BM_Interlace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

QString framePath(int k)
{
    return QStringLiteral("/tmp/vemo_bench_frame%1.bgra").arg(k);
}

bool writeFrames()
{
    for (int k = 0; k < kFrames; ++k) {
        QFile f(framePath(k));
        const QImage& image = frames()[size_t(k)];
        if (!f.open(QIODevice::WriteOnly)
            || f.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) != image.sizeInBytes())
            return false;
    }
    return true;
}

// The strip a column falls in, as ImageMagick's -fx evaluates it: the same
// expression in the same order as the interlacer's lens phase.
QString frameExpression()
{
    const QString v = QStringLiteral("((i+0.5)*%1/%2)").arg(kLpi).arg(kDpi);
    return QStringLiteral("(%1-floor(%2*(%3-floor(%3))))").arg(kFrames - 1).arg(kFrames).arg(v);
}

QString recipe(int which, const QString& out)
{
    const QString size = QStringLiteral("-size %1x%2 -depth 8").arg(kWidth).arg(kHeight);
    QString command = QStringLiteral("/usr/bin/convert ");
    if (which == 0) {
        // Mask composite: each frame laid over the picture through a mask of
        // its columns, one column row made by -fx and stretched down.
        command += size + QStringLiteral(" xc:black");
        for (int k = 0; k < kFrames; ++k)
            command += QStringLiteral(" %1 BGRA:%2 \\( -size %3x1 xc:black -fx '%4==%5' -scale %3x%6! \\) -composite")
                           .arg(size, framePath(k))
                           .arg(kWidth)
                           .arg(frameExpression())
                           .arg(k)
                           .arg(kHeight);
    } else {
        // -fx picking the frame per pixel from the whole sequence.
        command += size;
        for (int k = 0; k < kFrames; ++k)
            command += QStringLiteral(" BGRA:") + framePath(k);
        command += QStringLiteral(" -fx 'u[%1]'").arg(frameExpression());
    }
    return command + QStringLiteral(" -depth 8 BGRA:") + out;
}

void BM_ImageMagickInterlace(benchmark::State& state)
{
    const int which = int(state.range(0));
    if (!writeFrames()) {
        state.SkipWithError("cannot write the frames");
        return;
    }
    const QString out = QStringLiteral("/tmp/vemo_bench_im_interlaced.bgra");
    const QString peakFile = QStringLiteral("/tmp/vemo_bench_im.peak");
    // The recipe as a script, which becomes convert itself, so /usr/bin/time
    // records convert's peak memory (a forked child would report ours).
    const QString script = QStringLiteral("/tmp/vemo_bench_im.sh");
    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(("exec " + recipe(which, out) + "\n").toUtf8()) < 0) {
        state.SkipWithError("cannot write the recipe");
        return;
    }
    scriptFile.close();
    const QByteArray command = QStringLiteral("/usr/bin/time -f %M -o %1 sh %2").arg(peakFile, script).toUtf8();
    for (auto _ : state) {
        if (std::system(command.constData()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    // The same picture from the interlacer's nearest-frame variant.
    lenticular::ImageSink ours;
    lenticular::interlaceImages(frames(), lens(true), ours);
    QFile im(out);
    if (!im.open(QIODevice::ReadOnly) || im.size() != qint64(kWidth) * kHeight * 4) {
        state.SkipWithError("no picture from convert");
        return;
    }
    const QByteArray pixels = im.readAll();
    const auto* theirs = reinterpret_cast<const QRgb*>(pixels.constData());
    qint64 differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(ours.image().constScanLine(y));
        for (int x = 0; x < kWidth; ++x)
            differing += (row[x] & 0xFFFFFFu) != (theirs[qint64(y) * kWidth + x] & 0xFFFFFFu);
    }
    state.counters["pixels_differing"] = double(differing);
    if (differing)
        state.SkipWithError("ImageMagick's picture differs from the interlacer's");
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly))
        state.counters["convert_peak_MiB"] = peak.readAll().trimmed().toDouble() / 1024.0;
    state.SetLabel(which == 0 ? "mask-composite" : "fx");
    reportPeakMemory(state);
}
BENCHMARK(BM_ImageMagickInterlace)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
