/*
 * Builds the interlaced print in horizontal bands and streams the rows into a RowSink. pickTable
 * turns a LensTable into per-position lists of frame pixels and weights. ProjectBands draws only
 * those frame pixels for each band and mixes them with Weighed. runBands splits the output into
 * chunks, makes each chunk's bands on worker threads, and writes the finished chunk from one more
 * thread while the next chunk is made. interlaceImages reuses the same mixing on frames that are
 * already rendered.
 */
#include "lenticular/interlacer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "lenticular/marks.h"
#include "lenticular/printframes.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "view/render.h"

namespace lenticular {

namespace {

// Opaque black. It fills every frame buffer before drawing, so uncovered frame pixels mix as
// black.
constexpr QRgb kBackground = 0xFF000000u;   // as the views draw the canvas
// Frame pixels of one band: small enough to stay in the cache between
// drawing and mixing; larger when the drawing is remade for every band
// (warped layers), so that remaking it is paid for over more rows.
constexpr double kBandBytes = 1 << 20;
// Band sizes are turned into row counts by ProjectBands::bandRows, which clamps them to 4…1024
// rows.
constexpr double kRemadeBandBytes = 8 << 20;
// Output rows made before they are handed to the sink, about this much.
constexpr double kChunkBytes = 16 << 20;
// Message returned whenever a std::bad_alloc is caught or a band fails without being cancelled.
inline const char* const kNoMemory = "内存不足！";
inline const char* const kBadSize = "画布尺寸无效！";

PrintResult failed(const QString& message)
{
    return {PrintResult::Failed, message};
}

bool isCancelled(const std::atomic<bool>* cancel)
{
    // A null pointer means the job cannot be cancelled; relaxed ordering is enough because only
    // the flag itself is read.
    return cancel && cancel->load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Which frame pixels every output position mixes.

struct Pick {
    uint32_t frame;
    // In compact tables, the frame's offset in the shared buffer plus its count of earlier
    // appearances; otherwise the position x itself.
    uint32_t index;    // where the pixel lies in its row buffer
    // Weights of one position sum to kWeightOne, so the mix stays inside the 8-bit range (see
    // Weighed).
    uint32_t weight;   // in 1/256
};

// The same for a position that mixes at most two frames, the usual case
// (at least one dot per frame under each lens): weighed without branching.
struct PickPair {
    // Narrowed to 16 bits to keep the struct small; frame indices come from LensTable.
    uint16_t frame0, frame1;
    uint32_t index0, index1;
    uint32_t weight1;   // in 1/256; the first takes the rest
};

struct PickTable {
    // start[x] … start[x + 1] bound the picks of position x, as in a CSR layout; the leading 0 is
    // position 0's start.
    std::vector<uint32_t> start{0};
    std::vector<Pick> picks;
    // Positions are appended in ascending order of x, so each list is sorted, and a frame appears
    // at most once per position.
    std::vector<std::vector<int>> positions;   // per frame, ascending
    // Empty unless every position has at most two picks.
    std::vector<PickPair> pairs;               // per position, when none mixes more than two frames

    const Pick* begin(int x) const { return picks.data() + start[size_t(x)]; }
    const Pick* end(int x) const { return picks.data() + start[size_t(x) + 1]; }
};

// compact: one row buffer holds every frame at just the positions it
// appears at, frame after frame, so index counts through those; otherwise
// each frame has a whole row of its own and index is the position.
PickTable pickTable(const LensTable& table, bool compact)
{
    // Example for compact with 3 frames, one tap each, frames 2,1,0,2,1,0 at x = 0…5: positions
    // become {2,5}, {1,4}, {0,3}. Offsets are 0, 2, 4, so x = 0 picks index 4 and x = 3 picks
    // index 5. A buffer row is 6 pixels long, frame after frame.
    PickTable out;
    out.positions.resize(size_t(table.frames()));
    out.start.reserve(size_t(table.positions()) + 1);
    for (int x = 0; x < table.positions(); ++x) {
        for (const LensTap* t = table.begin(x); t != table.end(x); ++t) {
            std::vector<int>& at = out.positions[size_t(t->frame)];
            // Before offsets are added, the compact index is how many times this frame was already
            // picked, which is its column in that frame's segment.
            out.picks.push_back({uint32_t(t->frame), compact ? uint32_t(at.size()) : uint32_t(x), t->weight});
            at.push_back(x);
        }
        out.start.push_back(uint32_t(out.picks.size()));
    }
    if (compact) {
        // An exclusive prefix sum of each frame's pick count gives where the frame's segment
        // begins in the shared row.
        std::vector<uint32_t> offset(out.positions.size(), 0);
        for (size_t k = 1; k < offset.size(); ++k)
            offset[k] = offset[k - 1] + uint32_t(out.positions[k - 1].size());
        for (Pick& p : out.picks)
            p.index += offset[p.frame];
    }
    bool pairs = true;
    for (int x = 0; x < table.positions() && pairs; ++x)
        pairs = out.start[size_t(x) + 1] - out.start[size_t(x)] <= 2;
    if (pairs) {
        out.pairs.reserve(size_t(table.positions()));
        for (int x = 0; x < table.positions(); ++x) {
            const Pick& a = *out.begin(x);
            // A single pick pairs with itself at weight 0, so the first entry takes all of
            // kWeightOne and the second add contributes nothing.
            const Pick& b = out.end(x) - out.begin(x) == 2 ? out.begin(x)[1] : a;
            out.pairs.push_back({uint16_t(a.frame), uint16_t(b.frame), a.index, b.index, &b == &a ? 0 : b.weight});
        }
    }
    return out;
}

// Weighing in 32-bit words: red and blue side by side in 16-bit lanes,
// green alone; with weights of 1/256 summing to 256 no lane overflows.
struct Weighed {
    // 0x80 in each lane is half of 256, so the final >> 8 rounds to nearest. Worst lane: 255 × 256
    // + 128 = 65408, below 65536. Example: reds 200 and 100 at 128 each give 25600 + 12800 + 128 =
    // 38528, and >> 8 gives 150.
    uint32_t rb = 0x00800080u, g = 0x00008000u;   // rounding
    void add(QRgb c, uint32_t w)
    {
        rb += (c & 0x00FF00FFu) * w;
        g += (c & 0x0000FF00u) * w;
    }
    // Alpha is forced opaque whatever the inputs held.
    QRgb pixel() const { return 0xFF000000u | ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u); }
};

// out[x] = the weighed sum of the frame pixels position x picks.
void mixColumns(QRgb* out, const PickTable& table, int width, const QRgb* const* rows)
{
    // Fast path: exactly two weighed adds per position and no inner loop.
    if (!table.pairs.empty()) {
        const PickPair* p = table.pairs.data();
        for (int x = 0; x < width; ++x, ++p) {
            Weighed sum;
            sum.add(rows[p->frame0][p->index0], kWeightOne - p->weight1);
            sum.add(rows[p->frame1][p->index1], p->weight1);
            out[x] = sum.pixel();
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        Weighed sum;
        for (const Pick* p = table.begin(x); p != table.end(x); ++p)
            sum.add(rows[p->frame][p->index], p->weight);
        out[x] = sum.pixel();
    }
}

// The same when every frame lies in one row buffer.
void mixColumns(QRgb* out, const PickTable& table, int width, const QRgb* row)
{
    if (table.pairs.empty()) {
        // Points every frame at the one shared buffer, so the general path's indices, already
        // offset per frame, still land correctly.
        std::vector<const QRgb*> rows(table.positions.size(), row);
        mixColumns(out, table, width, rows.data());
        return;
    }
    const PickPair* p = table.pairs.data();
    for (int x = 0; x < width; ++x, ++p) {
        Weighed sum;
        sum.add(row[p->index0], kWeightOne - p->weight1);
        sum.add(row[p->index1], p->weight1);
        out[x] = sum.pixel();
    }
}

// out = the weighed sum of whole rows.
void mixRows(QRgb* out, int width, const QRgb* const* rows, const uint32_t* weights, int count)
{
    // A single row is copied as it is, with alpha forced; its weight is not applied.
    if (count == 1) {
        for (int x = 0; x < width; ++x)
            out[x] = rows[0][x] | 0xFF000000u;
        return;
    }
    for (int x = 0; x < width; ++x) {
        Weighed sum;
        for (int i = 0; i < count; ++i)
            sum.add(rows[i][x], weights[i]);
        out[x] = sum.pixel();
    }
}

// ---------------------------------------------------------------------------
// Bands: made on every core, written in order by one more thread while the
// next bands are made.

// Makes output rows y0 … y1 − 1 into out (rows stride bytes apart).
using BandMaker = std::function<bool(int y0, int y1, QRgb* out, qsizetype stride)>;

PrintResult runBands(int width, int height, double dpi, int bandRows, int workers, const BandMaker& make,
                     RowSink& sink, const render::Progress& progress, const std::atomic<bool>* cancel)
{
    // The sink is begun before any buffer is allocated, so a failed allocation returns while the
    // sink is begun but not finished.
    if (!sink.begin(width, height, dpi))
        return failed(sink.message());
    // Rows handed to the sink at a time: several bands per thread, so that
    // threads seldom wait for each other at the end of a chunk.
    const qsizetype stride = qsizetype(width) * 4;
    bandRows = std::max(1, bandRows);
    // Example: width 10000 gives stride 40000 bytes. With 64-row bands, one band is 2,560,000
    // bytes, so 16 MiB holds 6 bands; with 8 workers the chunk takes 8 bands, 512 rows, capped by
    // the height.
    const int bandsPerChunk = std::max(workers, int(kChunkBytes / (double(stride) * bandRows)));
    const int chunkRows = int(std::min<qint64>(qint64(bandRows) * bandsPerChunk, height));
    // Two buffers: one is filled with the next chunk while the sink may still be writing the
    // other.
    std::vector<QRgb> buffers[2];
    try {
        for (auto& b : buffers)
            b.resize(size_t(width) * size_t(std::min(chunkRows, height)));
    } catch (const std::bad_alloc&) {
        return failed(QString::fromUtf8(kNoMemory));
    }
    // Declared after the buffers, so it is destroyed first; a future from std::async blocks in its
    // destructor, so an early return never frees a buffer still being written.
    std::future<bool> writing;   // after the buffers: waited for before they go
    int current = 0;
    for (int y0 = 0; y0 < height; y0 += chunkRows) {
        if (isCancelled(cancel))
            break;
        const int rows = std::min(chunkRows, height - y0);
        QRgb* buffer = buffers[current].data();
        const bool made = render::forEachBand(
            rows, bandRows, workers,
            [&](int a, int b) {
                // Each band checks for cancellation before it is made, so a cancel stops within
                // the current chunk.
                return !isCancelled(cancel) && make(y0 + a, y0 + b, buffer + qsizetype(a) * width, stride);
            },
            [&](int done, int) {
                if (progress)
                    progress(y0 + std::min(rows, done * bandRows), height);
            });
        // Waits for the previous chunk's write only after this chunk is made, so making and
        // writing overlap. The previous chunk was written from the other buffer.
        if (writing.valid() && !writing.get())
            return failed(sink.message());
        if (!made) {
            if (isCancelled(cancel))
                break;
            // A band that failed while no cancel was set is reported as out of memory.
            return failed(QString::fromUtf8(kNoMemory));
        }
        // Captures the buffer pointer by value, because current is switched before this write
        // finishes.
        auto write = [&sink, buffer, stride, rows] { return sink.write(buffer, stride, rows); };
        bool overlapped = false;
        if (sink.writesFromAnyThread()) {
            try {
                writing = std::async(std::launch::async, write);
                overlapped = true;
            } catch (const std::system_error&) {
            }
        }
        if (!overlapped && !write())
            return failed(sink.message());
        // The next chunk fills the other buffer, leaving this one to the write in flight.
        current ^= 1;
    }
    // The final write must finish before cancellation is checked or the sink is finished.
    if (writing.valid() && !writing.get())
        return failed(sink.message());
    if (isCancelled(cancel))
        return {PrintResult::Cancelled, {}};
    if (!sink.finish())
        return failed(sink.message());
    if (progress)
        progress(height, height);
    return {PrintResult::Done, {}};
}

// Scratch of one band, reused by whichever thread makes the next band.
struct Scratch {
    std::vector<std::vector<QRgb>> frames;
    // Each frame's list is ascending, because rows are visited in order; a frame's buffer holds
    // one row per entry.
    std::vector<std::vector<int>> rowsOf;   // horizontal lenses: the band rows each frame is drawn at
    // One entry per pick, in the order of the band's picks, so the mixing pass can walk it with a
    // single pointer.
    std::vector<uint32_t> slot;             // horizontal lenses: where each pick's row lies in its frame's buffer
    std::vector<const QRgb*> rows;
    std::vector<uint32_t> weights;
};

// Bounds allocation to the number of bands made at the same time; released scratches keep their
// capacity for the next band.
class ScratchPool {
public:
    explicit ScratchPool(int frames)
        : m_frames(frames)
    {
    }
    std::unique_ptr<Scratch> take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<Scratch> s = std::move(m_free.back());
                m_free.pop_back();
                return s;
            }
        }
        // Created only when none is free. frames, rowsOf and rows are sized per frame; slot and
        // weights grow as they are used.
        auto s = std::make_unique<Scratch>();
        s->frames.resize(size_t(m_frames));
        s->rowsOf.resize(size_t(m_frames));
        s->rows.resize(size_t(m_frames));
        return s;
    }
    void give(std::unique_ptr<Scratch> s)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(std::move(s));
    }

private:
    int m_frames;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Scratch>> m_free;
};

// Hands a scratch back when a band ends, however it ends.
struct ScratchLease {
    ScratchPool& pool;
    std::unique_ptr<Scratch> scratch;
    explicit ScratchLease(ScratchPool& p)
        : pool(p)
        , scratch(p.take())
    {
    }
    // Runs on normal return and when drawing throws, so the pool never loses a scratch.
    ~ScratchLease() { pool.give(std::move(scratch)); }
};

QRgb* rowAt(QRgb* out, qsizetype stride, int i)
{
    // stride is in bytes, so the step is taken on a byte pointer.
    return reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(out) + i * stride);
}

// ---------------------------------------------------------------------------
// The project's frames drawn at the print's resolution.

class ProjectBands {
public:
    ProjectBands(const PrintFrames& frames, const LensSettings& lens, const PrintLayout& layout)
        : m_frames(frames)
        , m_lens(lens)
        , m_layout(layout)
        , m_pool(frames.count())
    {
        // Horizontal lenses vary down the picture, so a position is a row; vertical lenses vary
        // across it, so a position is a column.
        const int positions = lens.horizontal ? layout.pictureHeight : layout.pictureWidth;
        // The compact layout is used only for vertical lenses, where every frame's columns share
        // one row buffer.
        m_picks = pickTable(LensTable(lens, positions), !lens.horizontal);
        if (layout.margin > 0)
            m_marks = std::make_unique<MarkPainter>(lens, layout.pictureWidth, layout.pictureHeight,
                                                    markLayout(lens.dpi));
        // Without warped layers a frame draws the same pictures in every
        // band, so the drawing tables are made once.
        if (frames.isFixed()) {
            if (lens.horizontal) {
                m_fixed.resize(size_t(frames.count()));
                for (int k = 0; k < frames.count(); ++k)
                    m_fixed[size_t(k)] = frameDraw(k, 0, layout.pictureHeight);
            } else {
                // Vertical lenses use a single drawing that covers every frame's own columns.
                m_fixed.push_back(columnsDraw(0, layout.pictureHeight));
            }
        }
    }

    int bandRows() const
    {
        // Frame pixels per picture row: every pick's, along the row or across the rows.
        double perRow = double(m_picks.picks.size()) * 4.0;
        if (m_lens.horizontal)
            perRow *= double(m_layout.pictureWidth) / std::max(1, m_layout.pictureHeight);
        const double bytes = m_fixed.empty() ? kRemadeBandBytes : kBandBytes;
        return std::clamp(int(bytes / std::max(1.0, perRow)), 4, 1024);
    }

    bool make(int y0, int y1, QRgb* out, qsizetype stride)
    {
        // Marks are painted over every row of the band, margins included, before the picture part
        // is drawn over it.
        if (m_marks)
            for (int y = y0; y < y1; ++y)
                m_marks->paintRow(rowAt(out, stride, y - y0), y);
        const int m = m_layout.margin;
        // Clips the band to the picture, in picture rows. Example: margin 100, picture height
        // 1000, band 50…150 gives picture rows 0…50.
        const int p0 = std::max(y0, m) - m, p1 = std::min(y1, m + m_layout.pictureHeight) - m;
        // A band that lies wholly in the margin holds only marks.
        if (p0 >= p1)
            return true;
        // Moves down to the first picture row of the band, then m pixels (4 bytes each) to the
        // right, past the left margin.
        QRgb* first = reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(rowAt(out, stride, p0 + m - y0)) + m * 4);
        ScratchLease scratch(m_pool);
        return m_lens.horizontal ? makeAcross(p0, p1, first, stride, *scratch.scratch)
                                 : makeAlong(p0, p1, first, stride, *scratch.scratch);
    }

private:
    // Horizontal lenses: one frame over the whole width.
    std::unique_ptr<render::ScaledDraw> frameDraw(int k, int y0, int y1) const
    {
        // Only the pictures needed for rows y0…y1 are fetched.
        const FramePictures pictures = m_frames.pictures(k, y0, y1, m_lens.dpi);
        return std::make_unique<render::ScaledDraw>(pictures.placements, m_layout.pictureWidth, m_layout.pictureHeight,
                                                    m_lens.dpi, m_lens.dpi);
    }

    // Vertical lenses: every frame at its own columns, side by side.
    std::unique_ptr<render::ScaledDraw> columnsDraw(int y0, int y1) const
    {
        std::vector<int> shown;
        // Frames that no column picks are not drawn at all.
        for (int k = 0; k < m_frames.count(); ++k)
            if (!m_picks.positions[size_t(k)].empty())
                shown.push_back(k);
        // The placements point into these.
        const std::vector<FramePictures> pictures = m_frames.pictures(shown, y0, y1, m_lens.dpi);
        std::vector<render::ColumnView> views(size_t(m_frames.count()));
        for (size_t i = 0; i < shown.size(); ++i) {
            const size_t k = size_t(shown[i]);
            views[k].placements = pictures[i].placements;
            // Points into m_picks, which lives as long as this object.
            views[k].columns = &m_picks.positions[k];
        }
        // The drawing shares the warped pictures, so they outlive this.
        return std::make_unique<render::ScaledDraw>(views, m_layout.pictureHeight, m_lens.dpi, m_lens.dpi,
                                                    &m_columnTables);
    }

    bool makeAlong(int p0, int p1, QRgb* out, qsizetype stride, Scratch& s)
    {
        const int rows = p1 - p0;
        const size_t row = m_picks.picks.size();   // every frame's columns, frame after frame
        std::vector<QRgb>& buffer = s.frames[0];
        // One buffer row per band row, holding every frame's picked columns frame after frame, so
        // the compact pick indices address it directly.
        buffer.assign(row * size_t(rows), kBackground);
        std::unique_ptr<render::ScaledDraw> own;
        // A drawing made for this band alone is kept alive in own until mixing is done.
        const render::ScaledDraw& draw = m_fixed.empty() ? *(own = columnsDraw(p0, p1)) : *m_fixed[0];
        draw.drawRows(reinterpret_cast<uchar*>(buffer.data()), qsizetype(row) * 4, p0, p1);
        for (int r = 0; r < rows; ++r)
            mixColumns(rowAt(out, stride, r), m_picks, m_layout.pictureWidth, buffer.data() + size_t(r) * row);
        return true;
    }

    // Horizontal lenses: each frame drawn at its own rows only.
    bool makeAcross(int p0, int p1, QRgb* out, qsizetype stride, Scratch& s)
    {
        const int width = m_layout.pictureWidth;
        for (auto& r : s.rowsOf)
            r.clear();
        s.slot.clear();
        // Example: rows 10…12 picking frames {3, 4}, {4} and {5} give rowsOf[3] = {10}, rowsOf[4]
        // = {10, 11}, rowsOf[5] = {12}, and slots 0, 0, 1, 0.
        for (int y = p0; y < p1; ++y)
            for (const Pick* p = m_picks.begin(y); p != m_picks.end(y); ++p) {
                s.slot.push_back(uint32_t(s.rowsOf[p->frame].size()));
                s.rowsOf[p->frame].push_back(y);
            }
        for (int k = 0; k < m_frames.count(); ++k) {
            const std::vector<int>& rows = s.rowsOf[size_t(k)];
            if (rows.empty())
                continue;
            std::vector<QRgb>& buffer = s.frames[size_t(k)];
            // Cleared to background before drawing, so pixels the pictures do not cover mix as
            // black.
            buffer.assign(rows.size() * size_t(width), kBackground);
            std::unique_ptr<render::ScaledDraw> own;
            const render::ScaledDraw& draw =
                m_fixed.empty() ? *(own = frameDraw(k, rows.front(), rows.back() + 1)) : *m_fixed[size_t(k)];
            for (size_t i = 0; i < rows.size(); ++i)
                draw.drawRows(reinterpret_cast<uchar*>(buffer.data() + i * size_t(width)), qsizetype(width) * 4,
                              rows[i], rows[i] + 1);
        }
        const uint32_t* slot = s.slot.data();
        for (int y = p0; y < p1; ++y) {
            s.weights.clear();
            int count = 0;
            // Walks the picks in the same order as the slot pass above, which keeps slot aligned
            // with them.
            for (const Pick* p = m_picks.begin(y); p != m_picks.end(y); ++p, ++slot, ++count) {
                // A frame appears at most once per position, so count stays below the frame count
                // that s.rows was sized to.
                s.rows[size_t(count)] = s.frames[p->frame].data() + size_t(*slot) * size_t(width);
                s.weights.push_back(p->weight);
            }
            mixRows(rowAt(out, stride, y - p0), width, s.rows.data(), s.weights.data(), count);
        }
        return true;
    }

    const PrintFrames& m_frames;
    LensSettings m_lens;
    PrintLayout m_layout;
    PickTable m_picks;
    std::unique_ptr<MarkPainter> m_marks;
    std::vector<std::unique_ptr<render::ScaledDraw>> m_fixed;
    mutable render::ColumnTables m_columnTables;   // for drawings remade every band
    ScratchPool m_pool;
};

} // namespace

// ---------------------------------------------------------------------------

int defaultFrames(double dpi, double lpi)
{
    // Example: 600 dpi at 40 lpi gives 15 dots; 2400 at 20 gives 120, held to 60. The !(x > 0)
    // tests also reject NaN.
    const double dots = dpi / lpi;
    if (!(dpi > 0) || !(lpi > 0) || !std::isfinite(dots))
        return kDefaultFrames;
    return int(std::clamp(std::floor(dots), double(kMinFrames), double(kMaxFrames)));
}

LensSettings effectiveLens(const CVemoDoc& doc, const PrintSettings& settings)
{
    LensSettings lens = settings.lens;
    if (settings.mode == OutputMode::BySequence)
        lens.frames = PrintFrames::bySequence(doc).count();
    return lens;
}

PrintLayout printLayout(const CVemoDoc& doc, const PrintSettings& settings)
{
    PrintLayout l;
    // A zero or negative dpi gives an empty size, so width and height stay 0.
    const QSize picture = settings.lens.dpi > 0 ? canvasPixelSize(doc, settings.lens.dpi) : QSize();
    l.pictureWidth = picture.width();
    l.pictureHeight = picture.height();
    l.margin = settings.marks ? markLayout(settings.lens.dpi).margin : 0;
    // Computed in 64 bits so the margin cannot overflow int. Example: a 5000×3000 picture with
    // margin 200 gives 5400×3400.
    const qint64 w = qint64(l.pictureWidth) + 2 * l.margin, h = qint64(l.pictureHeight) + 2 * l.margin;
    // width and height remain 0 when the picture is empty or the total does not fit in an int;
    // callers treat 0 as a failure.
    if (l.pictureWidth > 0 && l.pictureHeight > 0 && w < INT_MAX && h < INT_MAX) {
        l.width = int(w);
        l.height = int(h);
    }
    return l;
}

PrintResult interlaceProject(const CVemoDoc& doc, const PrintSettings& settings, RowSink& sink,
                             const render::Progress& progress, const std::atomic<bool>* cancel)
{
    const LensSettings lens = effectiveLens(doc, settings);
    if (lens.frames < 1)
        return failed(QString::fromUtf8(kNoFrames));
    if (!lens.isValid())
        return failed(QString::fromUtf8(kBadLens));
    const PrintLayout layout = printLayout(doc, settings);
    if (layout.width <= 0 || layout.height <= 0) {
        // Prefers the specific reason from canvasSizeProblem, and falls back to the general
        // invalid-size message.
        const QString tooLarge = settings.lens.dpi > 0 ? canvasSizeProblem(doc, settings.lens.dpi) : QString();
        return failed(tooLarge.isEmpty() ? QString::fromUtf8(kBadSize) : tooLarge);
    }
    try {
        const PrintFrames frames = settings.mode == OutputMode::BySequence ? PrintFrames::bySequence(doc)
                                                                           : PrintFrames::byLayer(doc, lens.frames);
        ProjectBands bands(frames, lens, layout);
        const int workers = render::workersFor(double(layout.width) * layout.height * 4);
        return runBands(
            layout.width, layout.height, lens.dpi, settings.bandRows > 0 ? settings.bandRows : bands.bandRows(), workers,
            [&bands](int y0, int y1, QRgb* out, qsizetype stride) { return bands.make(y0, y1, out, stride); }, sink,
            progress, cancel);
    } catch (const std::bad_alloc&) {
        // Covers allocations while the frames, the pick table and the drawings are built, and any
        // bad_alloc that reaches here from the bands.
        return failed(QString::fromUtf8(kNoMemory));
    }
}

QImage middleFrame(const CVemoDoc& doc, const PrintSettings& settings, double dpi)
{
    const QSize size = dpi > 0 ? canvasPixelSize(doc, dpi) : QSize();
    if (size.isEmpty())
        return {};
    try {
        QImage out = img::create(size.width(), size.height());
        if (out.isNull())
            return {};
        img::setDpi(out, dpi, dpi);
        const render::RenderTarget target = render::RenderTarget::of(out, dpi, dpi);
        const LensSettings lens = effectiveLens(doc, settings);
        if (lens.frames < 1) {
            // Without frames the preview is plain background, not a null image.
            out.fill(kBackground);
            return out;
        }
        const PrintFrames frames = settings.mode == OutputMode::BySequence ? PrintFrames::bySequence(doc)
                                                                           : PrintFrames::byLayer(doc, lens.frames);
        // The middle frame, (N − 1) / 2: 7 of 15 frames, 1 of 4.
        const FramePictures pictures = frames.pictures((lens.frames - 1) / 2, 0, size.height(), dpi);
        // Both a drawing failure and a failed allocation give a null image.
        if (!render::drawPlacements(pictures.placements, target, kBackground))
            return {};
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

PrintResult interlaceImages(const std::vector<QImage>& frames, const LensSettings& lens, RowSink& sink,
                            const render::Progress& progress, const std::atomic<bool>* cancel)
{
    // The frame count must match lens.frames exactly, because the pick table indexes frames by
    // that count.
    if (frames.empty() || int(frames.size()) != lens.frames)
        return failed(QString::fromUtf8(kNoFrames));
    if (!lens.isValid())
        return failed(QString::fromUtf8(kBadLens));
    const int width = frames[0].width(), height = frames[0].height();
    for (const QImage& f : frames)
        if (f.size() != QSize(width, height) || f.isNull()
            || (f.format() != QImage::Format_ARGB32 && f.format() != QImage::Format_RGB32))
            return failed(QString::fromUtf8(kBadSize));
    try {
        // Not compact: each frame's own scanline is its row buffer, so a pick's index is the
        // position x.
        const PickTable picks = pickTable(LensTable(lens, lens.horizontal ? height : width), false);
        auto rowOf = [&frames](size_t k, int y) { return reinterpret_cast<const QRgb*>(frames[k].constScanLine(y)); };
        const BandMaker make = [&](int y0, int y1, QRgb* out, qsizetype stride) {
            std::vector<const QRgb*> rows(frames.size());
            std::vector<uint32_t> weights;
            for (int y = y0; y < y1; ++y) {
                QRgb* o = rowAt(out, stride, y - y0);
                // Vertical lenses: every frame's row y is offered, and the columns choose among
                // them.
                if (!lens.horizontal) {
                    for (size_t k = 0; k < frames.size(); ++k)
                        rows[k] = rowOf(k, y);
                    mixColumns(o, picks, width, rows.data());
                    continue;
                }
                weights.clear();
                int count = 0;
                // Horizontal lenses: row y mixes whole rows y of the frames that position y picks.
                for (const Pick* p = picks.begin(y); p != picks.end(y); ++p, ++count) {
                    rows[size_t(count)] = rowOf(p->frame, y);
                    weights.push_back(p->weight);
                }
                mixRows(o, width, rows.data(), weights.data(), count);
            }
            return true;
        };
        // A fixed band of 64 rows; the frames are already in memory, so nothing is redrawn per
        // band.
        return runBands(width, height, lens.dpi, 64, render::workersFor(double(width) * height * 2), make, sink,
                        progress, cancel);
    } catch (const std::bad_alloc&) {
        return failed(QString::fromUtf8(kNoMemory));
    }
}

} // namespace lenticular
