/*
 * Draws pictures scaled into inch rectangles. Each Placement becomes an Item with clamped
 * destination rows and columns, a 32-bit source and a shared table of column taps. Consecutive
 * Items that read the same source rows form a Group, and each Group picks one of three sampling
 * orders once. drawRows walks the groups in order and blends premultiplied samples over the
 * target. forEachBand hands bands out through an atomic counter to worker threads and the calling
 * thread, and drawPlacements ties clearing, drawing and banding together. ColumnTables keeps tap
 * tables under a mutex across drawings, within a byte budget.
 */
#include "view/scaledraw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>

#include "model/pixellanes.h"

namespace render {

namespace {

// Inches per metre, which is 1 / 0.0254, used to turn dots per metre into dpi.
constexpr double kInchesPerMeter = 39.37007874015748;

using namespace lanes;

// The tests are negated so that NaN falls to lo. Values at or past hi give hi; anything else is
// truncated. Example: -0.5 with lo 0 gives 0.
int clampToInt(double v, int lo, int hi)
{
    if (!(v > lo))
        return lo;
    if (!(v < hi))
        return hi;
    return int(v);
}

// One bilinear step along one axis. When f is 0 only i0 counts, but i1 is still a valid, clamped
// index.
struct Tap {
    int32_t i0, i1;   // source columns (or rows) to mix
    uint32_t f;       // weight of i1, in 1/256
};

// Source coordinate of destination pixel i: (i + 0.5 − origin) × scale − 0.5,
// split into two clamped neighbours and the weight of the second.
Tap tapAt(int i, double origin, double scale, int size)
{
    // Example: shrinking by half (scale 2) with origin 0. Pixel 0 gives u = 0.5 × 2 − 0.5 = 0.5,
    // so base is 0, f is 128, and the taps are 0 and 1 mixed equally.
    const double u = (i + 0.5 - origin) * scale - 0.5;
    const double base = std::floor(u);
    uint32_t f = uint32_t((u - base) * 256.0 + 0.5);   // 0 … 256, rounded; no library call: made per column
    // Clamping to −1 … size before adding 1 keeps i1 from overflowing for huge u. The final clamps
    // then pull −1 and size onto the edge pixels.
    int i0 = clampToInt(base, -1, size);
    int i1 = i0 + 1;
    // Rounding can push f up to 256, meaning the sample sits on the next column. Example: u =
    // 2.999 gives base 2 and f 256, which becomes taps 3 and 4 with f 0, so f stays within 0 …
    // 255.
    if (f == 256) {
        f = 0;
        i0 = i1;
        i1 = i0 + 1;
    }
    i0 = std::clamp(i0, 0, size - 1);
    i1 = std::clamp(i1, 0, size - 1);
    return {i0, i1, f};
}

// The taps of a picture's drawn columns, c0 … c1 − 1.
struct ColumnTaps {
    std::vector<Tap> taps;
    // Starts with firstSource above lastSource, an empty range that the taps then widen.
    int firstSource = 0, lastSource = -1;   // source columns they read
};

// What a column table depends on.
struct ColumnKey {
    // The list is compared by its address, not its contents, and the doubles are compared exactly,
    // so a table is reused only for an identical mapping.
    const std::vector<int>* columns;
    int c0, c1, sourceWidth;
    double left, scale;
    bool operator<(const ColumnKey& o) const
    {
        return std::tie(columns, c0, c1, sourceWidth, left, scale)
               < std::tie(o.columns, o.c0, o.c1, o.sourceWidth, o.left, o.scale);
    }
};

std::shared_ptr<const ColumnTaps> makeColumnTaps(const ColumnKey& key)
{
    auto out = std::make_shared<ColumnTaps>();
    out->taps.resize(size_t(key.c1 - key.c0));
    // Starts at sourceWidth because every tap is clamped below it, so the first tap always lowers
    // it.
    out->firstSource = key.sourceWidth;
    for (int i = key.c0; i < key.c1; ++i) {
        // With a column list, drawn index i samples the i-th listed target column; without one it
        // samples target column i.
        const Tap tap = tapAt(key.columns ? (*key.columns)[size_t(i)] : i, key.left, key.scale, key.sourceWidth);
        out->taps[size_t(i - key.c0)] = tap;
        out->firstSource = std::min({out->firstSource, tap.i0, tap.i1});
        out->lastSource = std::max({out->lastSource, tap.i0, tap.i1});
    }
    return out;
}

} // namespace

struct ColumnTables::Impl {
    // Tables beyond this many bytes are made again each time: pictures
    // that move from drawing to drawing would otherwise pile them up.
    static constexpr size_t kBudget = size_t(64) << 20;

    // A hit returns a shared pointer. Items hold their own, so a table stays alive for them
    // whatever the map does.
    std::shared_ptr<const ColumnTaps> find(const ColumnKey& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = tables.find(key);
        return it == tables.end() ? nullptr : it->second;
    }
    // The size is computed outside the lock. A table over budget or already present is not kept,
    // and the caller goes on using its own copy.
    void keep(const ColumnKey& key, std::shared_ptr<const ColumnTaps> table)
    {
        const size_t size = table->taps.size() * sizeof(Tap);
        std::lock_guard<std::mutex> lock(mutex);
        if (bytes + size <= kBudget && tables.emplace(key, std::move(table)).second)
            bytes += size;
    }

    std::mutex mutex;
    std::map<ColumnKey, std::shared_ptr<const ColumnTaps>> tables;
    size_t bytes = 0;
};

ColumnTables::ColumnTables()
    : m(std::make_unique<Impl>())
{
}

ColumnTables::~ColumnTables() = default;

// ---------------------------------------------------------------------------

RenderTarget RenderTarget::of(QImage& image)
{
    // Takes the resolution from the image's stored dots per metre, through renderDpi.
    return of(image, renderDpi(image.dotsPerMeterX()), renderDpi(image.dotsPerMeterY()));
}

RenderTarget RenderTarget::of(QImage& image, double dpiX, double dpiY)
{
    RenderTarget t;
    // Only the two 32-bit formats are accepted. Any other image gives a default target whose null
    // bits make isValid false.
    if (image.isNull() || (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32))
        return t;
    t.bits = image.bits();   // detaches a shared image here, once, not in the threads
    // No pixels means an invalid target rather than a crash in the drawing threads.
    if (!t.bits)
        return t;
    t.bytesPerLine = image.bytesPerLine();
    t.width = image.width();
    t.height = image.height();
    t.dpiX = dpiX;
    t.dpiY = dpiY;
    return t;
}

// Example: a width-100 target and columns(90, 20) give x = 90 and a width clamped to 10.
// bytesPerLine is kept, so each row still steps across the whole bitmap.
RenderTarget RenderTarget::columns(int x, int w) const
{
    RenderTarget t = *this;
    x = std::clamp(x, 0, width);
    t.width = std::clamp(w, 0, width - x);
    t.bits = bits ? bits + qsizetype(x) * 4 : nullptr;
    return t;
}

bool RenderTarget::isValid() const
{
    // Every drawing entry point checks this. A zero or non-finite dpi would turn every rectangle
    // into meaningless pixel coordinates.
    return bits && width > 0 && height > 0 && std::isfinite(dpiX) && std::isfinite(dpiY) && dpiX > 0 && dpiY > 0;
}

double renderDpi(int dotsPerMeter)
{
    // Example: 2835 dots per metre reads as 72.009 dpi. That rounds to 72, and 72 × 39.37… =
    // 2834.6, which lround gives back as 2835, so 72 is returned.
    const double dpi = dotsPerMeter / kInchesPerMeter;
    const double whole = std::round(dpi);
    if (whole > 0 && std::lround(whole * kInchesPerMeter) == dotsPerMeter)
        return whole;
    return dpi;
}

// ---------------------------------------------------------------------------

struct ScaledDraw::Item {
    QImage source;            // shares the layer's pixels unless a conversion was needed
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int sourceWidth = 0, sourceHeight = 0;
    int c0 = 0, c1 = 0;       // destination columns c0 … c1 − 1
    int r0 = 0, r1 = 0;       // destination rows r0 … r1 − 1
    // top is in destination pixels. rowScale is source rows per destination row and is negative
    // for a picture mirrored upside down, so its taps then run backwards.
    double top = 0, rowScale = 0;
    std::shared_ptr<const ColumnTaps> table;   // may be shared with other drawings
    const Tap* columns = nullptr;               // the table's taps
    int firstSource = 0, lastSource = -1;       // source columns the taps read

    // Same pixels, stride, height, vertical mapping and row range mean every destination row mixes
    // the same two source rows, so one row mix or scale can serve all of them.
    bool samplesRowsOf(const Item& o) const
    {
        return bits == o.bits && bytesPerLine == o.bytesPerLine && sourceHeight == o.sourceHeight && top == o.top
               && rowScale == o.rowScale && r0 == o.r0 && r1 == o.r1;
    }
    void drawRowFourTaps(QRgb* dst, int y) const;
    // Source row r scaled along to the drawn columns, premultiplied.
    void scaleRow(int r, uint64_t* out) const;
    // Destination row y mixed from two rows scaleRow made.
    void drawRowBetween(QRgb* dst, const uint64_t* upper, const uint64_t* lower, uint32_t f) const;
    // Both source rows of destination row y mixed into one, premultiplied,
    // over source columns first … last.
    void mixRows(int y, int first, int last, uint64_t* mixed) const;
    // mixed holds the mixed row from source column `first` on.
    void drawRowMixed(QRgb* dst, const uint64_t* mixed, int first) const;
};

namespace {

// Puts a premultiplied sample s over the straight destination pixel.
[[gnu::always_inline]] inline void blendOver(QRgb& dst, uint64_t s)
{
    // Alpha 255 replaces the pixel and alpha 0 leaves it. Otherwise an opaque destination and a
    // fully transparent one each take a shorter path than a partly transparent one.
    const uint32_t sa = alphaOf(s);
    if (sa == 255) {
        dst = pack(s);
        return;
    }
    if (sa == 0)
        return;
    const uint32_t under = dst;
    const uint32_t da = under >> 24;
    if (da == 255)
        dst = pack(s + mul255(expand(under), 255 - sa));
    else if (da == 0)
        dst = straight(s);
    else
        dst = straight(s + mul255(premultiplied(under), 255 - sa));
}

inline uint64_t lanesOf(uint32_t p)
{
    // A pixel with alpha 255 needs no premultiplying, so it takes the cheaper conversion.
    return p >= 0xFF000000u ? expand(p) : premultiplied(p);
}

} // namespace

ScaledDraw::ScaledDraw(const std::vector<Placement>& placements, int targetWidth, int targetHeight, double dpiX,
                       double dpiY)
{
    // A single view: no column list, no offset and no shared tables.
    for (const Placement& p : placements)
        addItem(p, nullptr, 0, targetWidth, targetHeight, dpiX, dpiY, nullptr);
    group();
}

ScaledDraw::ScaledDraw(const std::vector<ColumnView>& views, int targetHeight, double dpiX, double dpiY,
                       ColumnTables* tables)
{
    // Items go placement by placement, each across the views: every view
    // keeps its own drawing order (views never share a pixel), and one
    // picture's items of all views sit together to share their scaled rows.
    size_t most = 0;
    for (const ColumnView& v : views)
        most = std::max(most, v.placements.size());
    for (size_t j = 0; j < most; ++j) {
        int offset = 0;
        for (const ColumnView& v : views) {
            // A view with no list, or an empty one, draws nothing and takes no pixels of the row.
            const int count = v.columns ? int(v.columns->size()) : 0;
            if (j < v.placements.size() && count > 0)
                addItem(v.placements[j], v.columns, offset, v.columns->back() + 1, targetHeight, dpiX, dpiY, tables);
            offset += count;
        }
    }
    group();
}

void ScaledDraw::addItem(const Placement& p, const std::vector<int>* columns, int offset, int targetWidth,
                         int targetHeight, double dpiX, double dpiY, ColumnTables* tables)
{
    // Missing or empty pictures are skipped without error.
    if (!p.image || p.image->isNull() || p.image->width() <= 0 || p.image->height() <= 0)
        return;
    // The inch rectangle times dpi gives destination pixels. left exceeds right for a mirrored
    // placement, and min and max below restore the order.
    const double left = p.rect.x() * dpiX, right = (p.rect.x() + p.rect.width()) * dpiX;
    const double top = p.rect.y() * dpiY, bottom = (p.rect.y() + p.rect.height()) * dpiY;
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)
        || left == right || top == bottom)
        return;
    Item item;
    // ceil(edge − 0.5) is the first pixel whose centre lies at or past the edge. Example: left
    // 10.3 and right 20.5 give columns 10 … 19.
    item.c0 = clampToInt(std::ceil(std::min(left, right) - 0.5), 0, targetWidth);
    item.c1 = clampToInt(std::ceil(std::max(left, right) - 0.5), 0, targetWidth);
    item.r0 = clampToInt(std::ceil(std::min(top, bottom) - 0.5), 0, targetHeight);
    item.r1 = clampToInt(std::ceil(std::max(top, bottom) - 0.5), 0, targetHeight);
    if (columns) {
        // Listed columns only: c0 … c1 − 1 count them.
        item.c0 = int(std::lower_bound(columns->begin(), columns->end(), item.c0) - columns->begin());
        item.c1 = int(std::lower_bound(columns->begin(), columns->end(), item.c1) - columns->begin());
    }
    if (item.c0 >= item.c1 || item.r0 >= item.r1)
        return;
    // Shares the layer's pixels. A conversion makes a private ARGB32 copy, and a null result from
    // it is treated as running out of memory.
    item.source = *p.image;
    if (item.source.format() != QImage::Format_ARGB32 && item.source.format() != QImage::Format_RGB32) {
        item.source = item.source.convertToFormat(QImage::Format_ARGB32);
        if (item.source.isNull())
            throw std::bad_alloc();
    }
    item.bits = item.source.constBits();
    item.bytesPerLine = item.source.bytesPerLine();
    item.sourceWidth = item.source.width();
    item.sourceHeight = item.source.height();
    item.top = top;
    item.rowScale = item.sourceHeight / (bottom - top);
    const double columnScale = item.sourceWidth / (right - left);
    // The key holds the unshifted c0 and c1, so a cached table does not depend on where the view
    // sits in the row.
    const ColumnKey key{columns, item.c0, item.c1, item.sourceWidth, left, columnScale};
    if (tables)
        item.table = tables->m->find(key);
    if (!item.table) {
        item.table = makeColumnTaps(key);
        if (tables)
            tables->m->keep(key, item.table);
    }
    item.columns = item.table->taps.data();
    item.firstSource = item.table->firstSource;
    item.lastSource = item.table->lastSource;
    // The offset is applied only after the table is made or found, for that reason.
    item.c0 += offset;
    item.c1 += offset;
    m_items.push_back(std::move(item));
}

void ScaledDraw::group()
{
    // Greedy runs: each group takes consecutive items for as long as they match the group's first
    // item.
    for (size_t i = 0; i < m_items.size();) {
        Group g;
        g.first = i;
        g.firstSource = m_items[i].firstSource;
        for (; i < m_items.size() && m_items[i].samplesRowsOf(m_items[g.first]); ++i) {
            g.firstSource = std::min(g.firstSource, m_items[i].firstSource);
            g.lastSource = std::max(g.lastSource, m_items[i].lastSource);
            // drawn sums every item's columns. It becomes the stride of a scaled row in
            // drawColumnsFirst.
            g.drawn += size_t(m_items[i].c1 - m_items[i].c0);
        }
        g.end = i;
        // The cost of a destination row in each order, counting a read or
        // a mix of two pixels as one. Scaling source rows along first pays
        // for a picture that is much enlarged downwards and drawn at few of
        // its columns (a warped picture under a lens sheet); mixing rows
        // first pays when it is not shrunk much. The order is chosen once,
        // so that any banding of the rows draws the same pixels.
        const double drawn = double(g.drawn), span = double(g.lastSource - g.firstSource + 1);
        const double sourceRows = std::abs(m_items[g.first].rowScale);
        const double fourTaps = 2 * drawn, rowsFirst = span + drawn;
        const double columnsFirst = (sourceRows + 0.25) * drawn + drawn;   // with a spare source row per band
        // Example: 100 drawn columns over a source span of 1000, enlarged 10× downwards (rowScale
        // 0.1), give fourTaps 200, rowsFirst 1100 and columnsFirst 135, so ColumnsFirst wins. With
        // 1000 columns, a span of 1000 and rowScale 1, fourTaps and rowsFirst tie at 2000, and the
        // tie goes to RowsFirst.
        if (columnsFirst < std::min(fourTaps, rowsFirst))
            g.order = Group::ColumnsFirst;
        else if (rowsFirst <= fourTaps)
            g.order = Group::RowsFirst;
        m_groups.push_back(g);
    }
}

ScaledDraw::~ScaledDraw() = default;

void ScaledDraw::drawRows(uchar* rows, qsizetype bytesPerLine, int y0, int y1) const
{
    // Scratch reused across the groups of this call. It is local, so the const drawRows can run in
    // many threads at once.
    std::vector<uint64_t> mixed;
    for (const Group& g : m_groups) {
        const Item& head = m_items[g.first];
        // Items in a group share r0 and r1, so the head's row range clips all of them.
        const int from = std::max(y0, head.r0), to = std::min(y1, head.r1);
        if (from >= to)
            continue;
        switch (g.order) {
        case Group::FourTaps:
            // Item by item, each over all its rows. Pixels that several items cover still get them
            // in placement order.
            for (size_t i = g.first; i < g.end; ++i)
                for (int y = from; y < to; ++y)
                    m_items[i].drawRowFourTaps(reinterpret_cast<QRgb*>(rows + (y - y0) * bytesPerLine), y);
            break;
        case Group::RowsFirst: {
            // Covers every source column any item's taps read, because mixed is indexed from
            // g.firstSource.
            const size_t needed = size_t(g.lastSource - g.firstSource + 1);
            if (mixed.size() < needed)
                mixed.resize(needed);
            for (int y = from; y < to; ++y) {
                // The head's two source rows are mixed once, and every item of the group samples
                // that one row.
                head.mixRows(y, g.firstSource, g.lastSource, mixed.data());
                for (size_t i = g.first; i < g.end; ++i)
                    m_items[i].drawRowMixed(reinterpret_cast<QRgb*>(rows + (y - y0) * bytesPerLine), mixed.data(),
                                            g.firstSource);
            }
            break;
        }
        case Group::ColumnsFirst:
            drawColumnsFirst(g, rows, bytesPerLine, y0, from, to, mixed);
            break;
        }
    }
}

void ScaledDraw::drawColumnsFirst(const Group& g, uchar* rows, qsizetype bytesPerLine, int y0, int from, int to,
                                  std::vector<uint64_t>& scaled) const
{
    const Item& head = m_items[g.first];
    // The source rows the destination rows mix; taps run monotonically with y.
    const Tap a = tapAt(from, head.top, head.rowScale, head.sourceHeight);
    const Tap b = tapAt(to - 1, head.top, head.rowScale, head.sourceHeight);
    // Both taps of both end rows bound every row between them.
    const int first = std::min({a.i0, a.i1, b.i0, b.i1}), last = std::max({a.i0, a.i1, b.i0, b.i1});
    // Each scaled source row holds the drawn columns of all the group's items back to back.
    const size_t stride = g.drawn;
    const size_t needed = size_t(last - first + 1) * stride;
    if (scaled.size() < needed)
        scaled.resize(needed);
    size_t offset = 0;
    // Each needed source row is scaled once per band. When a picture is much enlarged downwards,
    // few source rows cover the whole band.
    for (size_t i = g.first; i < g.end; ++i) {
        for (int r = first; r <= last; ++r)
            m_items[i].scaleRow(r, scaled.data() + size_t(r - first) * stride + offset);
        offset += size_t(m_items[i].c1 - m_items[i].c0);
    }
    for (int y = from; y < to; ++y) {
        // For each destination row, picks the two scaled rows and the weight between them.
        const Tap t = tapAt(y, head.top, head.rowScale, head.sourceHeight);
        const uint64_t* upper = scaled.data() + size_t(t.i0 - first) * stride;
        const uint64_t* lower = scaled.data() + size_t(t.i1 - first) * stride;
        auto* dst = reinterpret_cast<QRgb*>(rows + (y - y0) * bytesPerLine);
        offset = 0;
        for (size_t i = g.first; i < g.end; ++i) {
            // The offsets advance in the same item order as the scaling loop, so each item reads
            // its own columns.
            m_items[i].drawRowBetween(dst, upper + offset, lower + offset, t.f);
            offset += size_t(m_items[i].c1 - m_items[i].c0);
        }
    }
}

void ScaledDraw::Item::scaleRow(int r, uint64_t* out) const
{
    const auto* row = reinterpret_cast<const uint32_t*>(bits + r * bytesPerLine);
    const Tap* tap = columns;
    // out and the taps both count from the item's first drawn column, whatever its offset in the
    // target.
    for (int x = c0; x < c1; ++x, ++tap, ++out)
        *out = lerp(lanesOf(row[tap->i0]), lanesOf(row[tap->i1]), tap->f);
}

void ScaledDraw::Item::drawRowBetween(QRgb* dst, const uint64_t* upper, const uint64_t* lower, uint32_t f) const
{
    // With f 0 the lower row has no weight, so the lerp is skipped.
    if (f == 0) {
        for (int x = c0; x < c1; ++x, ++upper)
            blendOver(dst[x], *upper);
        return;
    }
    for (int x = c0; x < c1; ++x, ++upper, ++lower)
        blendOver(dst[x], lerp(*upper, *lower, f));
}

void ScaledDraw::Item::mixRows(int y, int first, int last, uint64_t* mixed) const
{
    const Tap row = tapAt(y, top, rowScale, sourceHeight);
    const auto* upper = reinterpret_cast<const uint32_t*>(bits + row.i0 * bytesPerLine);
    const auto* lower = reinterpret_cast<const uint32_t*>(bits + row.i1 * bytesPerLine);
    // Same shortcut: only the upper row is read.
    if (row.f == 0) {
        for (int c = first; c <= last; ++c)
            mixed[c - first] = lanesOf(upper[c]);
    } else {
        for (int c = first; c <= last; ++c)
            mixed[c - first] = lerp(lanesOf(upper[c]), lanesOf(lower[c]), row.f);
    }
}

void ScaledDraw::Item::drawRowMixed(QRgb* dst, const uint64_t* mixed, int first) const
{
    const Tap* tap = columns;
    for (int x = c0; x < c1; ++x, ++tap)
        blendOver(dst[x], lerp(mixed[tap->i0 - first], mixed[tap->i1 - first], tap->f));
}

void ScaledDraw::Item::drawRowFourTaps(QRgb* dst, int y) const
{
    const Tap row = tapAt(y, top, rowScale, sourceHeight);
    const auto* upper = reinterpret_cast<const uint32_t*>(bits + row.i0 * bytesPerLine);
    const auto* lower = reinterpret_cast<const uint32_t*>(bits + row.i1 * bytesPerLine);
    const uint32_t fy = row.f;
    const Tap* tap = columns;
    for (int x = c0; x < c1; ++x, ++tap) {
        const uint32_t a = upper[tap->i0], b = upper[tap->i1], c = lower[tap->i0], d = lower[tap->i1];
        // All four alphas are 255, so the result is opaque and is written without blending.
        if ((a & b & c & d) >= 0xFF000000u) {
            // Opaque source: the common case of photographs.
            const uint64_t mix = lerp(lerp(expand(a), expand(b), tap->f), lerp(expand(c), expand(d), tap->f), fy);
            dst[x] = pack(mix) | 0xFF000000u;
            continue;
        }
        // All four alphas are 0, so there is nothing to draw.
        if ((a | b | c | d) < 0x01000000u)
            continue;
        blendOver(dst[x], lerp(lerp(lanesOf(a), lanesOf(b), tap->f), lerp(lanesOf(c), lanesOf(d), tap->f), fy));
    }
}

// ---------------------------------------------------------------------------

bool forEachBand(int height, int bandRows, int workers, const std::function<bool(int, int)>& work,
                 const Progress& progress)
{
    // An empty picture succeeds without calling work or progress.
    if (height <= 0)
        return true;
    bandRows = std::max(1, bandRows);
    // Ceiling division. Example: 100 rows in bands of 32 give 4 bands, with rows 0–32, 32–64,
    // 64–96 and 96–100.
    const int bands = (height - 1) / bandRows + 1;
    // Never more threads than bands.
    workers = std::clamp(workers, 1, bands);
    std::atomic<int> next{0}, done{0};
    std::atomic<bool> failed{false};
    auto run = [&](bool reporting) {
        for (;;) {
            // After a failure no new band is started; bands already running still finish.
            if (failed.load(std::memory_order_relaxed))
                return;
            // fetch_add hands each band to exactly one thread.
            const int band = next.fetch_add(1);
            if (band >= bands)
                return;
            const int y0 = band * bandRows, y1 = std::min(height, y0 + bandRows);
            bool ok = false;
            try {
                ok = work(y0, y1);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            if (!ok)
                failed = true;
            // Failed bands count as done too.
            const int finished = done.fetch_add(1) + 1;
            // Only the calling thread reports, so progress callbacks stay on it; counts seen may
            // skip values.
            if (reporting && progress)
                progress(finished, bands);
        }
    };
    std::vector<std::thread> threads;
    // Starts workers − 1 threads, because the calling thread is the last worker.
    for (int i = 1; i < workers; ++i) {
        try {
            threads.emplace_back(run, false);
        } catch (const std::system_error&) {
            break;   // fewer threads: the calling one finishes the rest
        }
    }
    run(true);
    // Every thread is joined before the counters and lambda they reference go out of scope.
    for (std::thread& t : threads)
        t.join();
    // The final full report comes only on success.
    if (progress && !failed)
        progress(bands, bands);
    return !failed;
}

int workersFor(double pixelWork)
{
    // Below a few million pixel operations a thread costs more than it saves.
    if (pixelWork < 2.0e6)
        return 1;
    // hardware_concurrency may report 0, which becomes 1.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

bool drawPlacements(const std::vector<Placement>& placements, const RenderTarget& target, QRgb background,
                    const Progress& progress)
{
    if (!target.isValid())
        return false;
    try {
        // Built once and read by every band thread; drawRows is const.
        const ScaledDraw draw(placements, target.width, target.height, target.dpiX, target.dpiY);
        // Example: 612 × 792 with three placements is 484704 × 4 ≈ 1.94e6, so one worker.
        const int workers = workersFor(double(target.width) * target.height * (placements.size() + 1));
        return forEachBand(
            target.height, 32, workers,
            [&](int y0, int y1) {
                // Each band clears only its own rows, so the clearing is spread over the threads
                // too.
                for (int y = y0; y < y1; ++y)
                    std::fill_n(target.row(y), target.width, background);
                draw.drawRows(reinterpret_cast<uchar*>(target.row(y0)), target.bytesPerLine, y0, y1);
                return true;
            },
            progress);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace render
