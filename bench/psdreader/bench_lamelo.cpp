// Reading a 6000 x 9000 PSD with three RLE layers: Lamelo against
// ImageMagick on the same file, in the same run. Each reading runs in its own
// child process so that its time and peak resident memory are its own.
#include "big_psd.h"
#include "zip_merged_psd.h"

#include "psdreader/lamelo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs fn in a forked child; its exit code 0 means success.
template <typename Fn>
ChildRun inChild(Fn fn)
{
    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    if (pid < 0)
        return r;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMiB = double(usage.ru_maxrss) / 1024.0; // KiB on Linux
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

const std::string& bigPsd()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "lamelo-bench-6000x9000.psd").string();
        if (!std::filesystem::exists(p)) {
            const std::string partial = p + ".part";
            // Written in a child so the writer's buffers never count for the readers.
            if (!inChild([&] { return writeBigPsd(partial) ? 0 : 1; }).ok)
                return std::string();
            std::filesystem::rename(partial, p);
        }
        return p;
    }();
    return path;
}

// Opens the file and reads the merged image and every layer through the C
// interface. keepAll holds every buffer to the end, as the PSD import does
// with its bitmaps; otherwise one buffer at a time.
int readWithLamelo(const std::string& path, bool keepAll)
{
    if (OpenPsd(path.c_str()) != 0)
        return 1;
    std::vector<std::vector<unsigned char>> kept;
    int32_t w = 0, h = 0;
    GetPsdSize(&w, &h);
    {
        std::vector<unsigned char> merged(size_t(w) * size_t(h) * 4);
        if (!GetPsdImage(merged.data(), int32_t(merged.size())))
            return 2;
        if (keepAll)
            kept.push_back(std::move(merged));
    }
    const int32_t count = GetLayerCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t left, top, lw, lh;
        GetLayerSize(i, &left, &top, &lw, &lh);
        std::vector<unsigned char> layer(size_t(lw) * size_t(lh) * 4);
        if (!GetLayerData(i, layer.data(), int32_t(layer.size())))
            return 3;
        if (keepAll)
            kept.push_back(std::move(layer));
    }
    ClosePsd();
    return 0;
}

void report(benchmark::State& state, const std::vector<ChildRun>& runs)
{
    double peak = 0;
    for (const ChildRun& r : runs)
        peak = std::max(peak, r.peakMiB);
    state.counters["peak_MiB"] = peak;
}

template <typename Fn>
void measure(benchmark::State& state, Fn fn)
{
    if (bigPsd().empty()) {
        state.SkipWithError("could not write the 6000 x 9000 PSD");
        return;
    }
    std::vector<ChildRun> runs;
    for (auto _ : state) {
        const ChildRun r = inChild(fn);
        if (!r.ok) {
            state.SkipWithError("reading failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        runs.push_back(r);
    }
    report(state, runs);
}

void BM_Lamelo_OneBufferAtATime(benchmark::State& state)
{
    measure(state, [] { return readWithLamelo(bigPsd(), false); });
}

void BM_Lamelo_KeepEveryLayer(benchmark::State& state)
{
    measure(state, [] { return readWithLamelo(bigPsd(), true); });
}

void BM_ImageMagick_Convert(benchmark::State& state)
{
    if (!*LAMELO_CONVERT) {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    measure(state, [] {
        // Reads the merged image and every layer, writes nothing.
        execl(LAMELO_CONVERT, "convert", bigPsd().c_str(), "null:", static_cast<char*>(nullptr));
        return 127;
    });
}

// A 30000 x 30000 16-bit merged image in one zlib stream (5.4 GB of
// samples): opening checks it by inflating it, which must take one pass of
// the stream, not one from its start for every plane. The counter
// passes_of_the_stream is the opening's time over one plain inflate's.
void BM_Lamelo_OpenZipMerged30000(benchmark::State& state)
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "lamelo-bench-zip-30000.psd").string();
        if (!std::filesystem::exists(p)) {
            const std::string partial = p + ".part";
            if (!inChild([&] { return writeZipMergedPsd(partial, 30000) ? 0 : 1; }).ok)
                return std::string();
            std::filesystem::rename(partial, p);
        }
        return p;
    }();
    if (path.empty()) {
        state.SkipWithError("could not write the 30000 x 30000 PSD");
        return;
    }
    const ChildRun plain = inChild([] { return inflateMergedStream(path) == 3ull * 30000 * 30000 * 2 ? 0 : 1; });
    if (!plain.ok) {
        state.SkipWithError("the stream does not inflate");
        return;
    }
    std::vector<ChildRun> runs;
    for (auto _ : state) {
        const ChildRun r = inChild([] { return OpenPsd(path.c_str()) == 0 && HasPsdImage() ? 0 : 1; });
        if (!r.ok) {
            state.SkipWithError("opening failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        runs.push_back(r);
    }
    double seconds = 0;
    for (const ChildRun& r : runs)
        seconds += r.seconds;
    state.counters["passes_of_the_stream"] = seconds / double(runs.size()) / plain.seconds;
    report(state, runs);
}

} // namespace

BENCHMARK(BM_Lamelo_OpenZipMerged30000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lamelo_OneBufferAtATime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Lamelo_KeepEveryLayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImageMagick_Convert)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
