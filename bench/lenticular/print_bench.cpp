// The whole print by layer for the demo project, 15 viewpoints at 720 dpi
// (32 lenses per inch, 22.5 dots per lens), on an 8 × 10 and a 24 × 36-inch
// canvas, next to rendering the left view alone at the same size: once in
// the same bands (nothing kept, as the print keeps nothing) and once as the
// whole picture the exports make. The print runs into a sink that drops the
// rows, and into a TIFF file for the cost of writing it: RGB, and CMYK for a
// press (ghostscript's default_cmyk.icc, found at run time) up to the
// 48 × 96-inch poster, a BigTIFF of 9.6 GB of inks. Run one benchmark per
// process (--benchmark_filter) for a peak memory that belongs to it alone.

#include <QFile>
#include <QGuiApplication>

#include <tiffio.h>

#include <memory>
#include <mutex>
#include <vector>

#include "bench/lenticular/postersettings.h"
#include "lenticular/interlacer.h"
#include "model/rowsink.h"
#include "model/demo.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "bench_args.h"
#include "peak_memory.h"
#include "view/render.h"
#include "view/scaledraw.h"
#include "view/viewgeometry.h"

namespace {

using benchposter::kDpi;

struct Canvas {
    float w, h;
};
const Canvas kCanvases[] = {{8, 10}, {24, 36}, {48, 96}};

// The demo project with its canvas resized and its layers scaled along.
CVemoDoc& project(int canvas)
{
    static std::unique_ptr<CVemoDoc> docs[3];
    if (!docs[canvas]) {
        docs[canvas] = std::make_unique<CVemoDoc>();
        CVemoDoc& doc = *docs[canvas];
        buildDemoProject(doc);
        const Canvas c = kCanvases[canvas];
        viewgeo::ScaleAllLayers(doc, doc.canvasWidth / c.w, doc.canvasHeight / c.h);
        doc.canvasWidth = c.w;
        doc.canvasHeight = c.h;
    }
    return *docs[canvas];
}

void label(benchmark::State& state, const QSize& size)
{
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(double(size.width()) * size.height() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PrintByLayer(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    const lenticular::PrintSettings s = benchposter::settings(doc);
    for (auto _ : state) {
        lenticular::NullSink sink;
        if (!lenticular::interlaceProject(doc, s, sink).ok())
            state.SkipWithError("print failed");
    }
    label(state, canvasPixelSize(doc, kDpi));
    reportPeakMemory(state);
}
BENCHMARK(BM_PrintByLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_PrintByLayerToTiff(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    const lenticular::PrintSettings s = benchposter::settings(doc);
    const QString path = QStringLiteral("/tmp/vemo_bench_print.tif");
    for (auto _ : state) {
        std::unique_ptr<lenticular::RowSink> sink = lenticular::openTiff(path);
        if (!lenticular::interlaceProject(doc, s, *sink).ok())
            state.SkipWithError("print failed");
    }
    state.counters["file_MiB"] = QFile(path).size() / 1048576.0;
    QFile::remove(path);
    label(state, canvasPixelSize(doc, kDpi));
    reportPeakMemory(state);
}
BENCHMARK(BM_PrintByLayerToTiff)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The press's profile from Debian's ghostscript package; null when not installed.
colour::Press benchPress()
{
    colour::Press press;
    for (const char* path : {"/usr/share/color/icc/ghostscript/default_cmyk.icc",
                             "/usr/share/ghostscript/iccprofiles/default_cmyk.icc"})
        if (colour::loadPress(QString::fromLatin1(path), &press) == colour::ProfileError::None)
            break;
    return press;
}

// Whether libtiff reads the file whole as a CMYK BigTIFF: its directory and
// its last strip, which lies past 4 GB in the largest poster.
bool readsAsCmykBigTiff(const QString& path, bool* big)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return false;
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    *big = TIFFIsBigTIFF(tif);
    std::vector<uint8_t> strip(size_t(TIFFStripSize(tif)));
    const tstrip_t last = TIFFNumberOfStrips(tif) - 1;
    const bool ok = photometric == PHOTOMETRIC_SEPARATED
                 && TIFFReadEncodedStrip(tif, last, strip.data(), tmsize_t(strip.size())) > 0;
    TIFFClose(tif);
    return ok;
}

void BM_PrintByLayerToCmykTiff(benchmark::State& state)
{
    const colour::Press press = benchPress();
    if (!press.isCmyk()) {
        state.SkipWithError("ghostscript's default_cmyk.icc is not installed");
        return;
    }
    const CVemoDoc& doc = project(int(state.range(0)));
    const lenticular::PrintSettings s = benchposter::settings(doc);
    const QString path = QStringLiteral("/tmp/vemo_bench_print_cmyk.tif");
    lenticular::TiffOptions options;
    options.press = press;
    for (auto _ : state) {
        std::unique_ptr<lenticular::RowSink> sink = lenticular::openTiff(path, options);
        if (!lenticular::interlaceProject(doc, s, *sink).ok())
            state.SkipWithError("print failed");
    }
    bool big = false;
    if (!readsAsCmykBigTiff(path, &big))
        state.SkipWithError("the file does not read back as a CMYK TIFF");
    state.counters["BigTIFF"] = big ? 1 : 0;
    state.counters["file_MiB"] = QFile(path).size() / 1048576.0;
    QFile::remove(path);
    label(state, canvasPixelSize(doc, kDpi));
    reportPeakMemory(state);
}
BENCHMARK(BM_PrintByLayerToCmykTiff)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The left view in the print's bands: each thread draws its band into a
// buffer of its own and drops it.
void BM_LeftViewBanded(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    const QSize size = canvasPixelSize(doc, kDpi);
    const std::vector<render::Placement> placements = viewPlacements(doc, true);
    for (auto _ : state) {
        const render::ScaledDraw draw(placements, size.width(), size.height(), kDpi, kDpi);
        std::mutex mutex;
        std::vector<std::unique_ptr<std::vector<QRgb>>> spare;
        render::forEachBand(size.height(), 64, render::workersFor(double(size.width()) * size.height()),
                            [&](int y0, int y1) {
                                std::unique_ptr<std::vector<QRgb>> band;
                                {
                                    std::lock_guard<std::mutex> lock(mutex);
                                    if (!spare.empty()) {
                                        band = std::move(spare.back());
                                        spare.pop_back();
                                    }
                                }
                                if (!band)
                                    band = std::make_unique<std::vector<QRgb>>(size_t(size.width()) * 64);
                                std::fill(band->begin(), band->end(), 0xFF000000u);
                                draw.drawRows(reinterpret_cast<uchar*>(band->data()), qsizetype(size.width()) * 4, y0, y1);
                                benchmark::DoNotOptimize(band->data());
                                std::lock_guard<std::mutex> lock(mutex);
                                spare.push_back(std::move(band));
                                return true;
                            });
    }
    label(state, size);
    reportPeakMemory(state);
}
BENCHMARK(BM_LeftViewBanded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The left view as one picture, as the exports render it.
void BM_LeftViewWhole(benchmark::State& state)
{
    const CVemoDoc& doc = project(int(state.range(0)));
    const QSize size = canvasPixelSize(doc, kDpi);
    QImage picture = img::create(size.width(), size.height());
    if (picture.isNull()) {
        state.SkipWithError("no memory for the picture");
        return;
    }
    for (auto _ : state) {
        if (!RenderComposite(doc, true, render::RenderTarget::of(picture, kDpi, kDpi)))
            state.SkipWithError("render failed");
    }
    label(state, size);
    reportPeakMemory(state);
}
BENCHMARK(BM_LeftViewWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The demo project draws its title with a font.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    normalizeBenchmarkArgs(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
