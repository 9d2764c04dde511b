#pragma once
// Drawing layer pictures scaled into rectangles given in inches, straight
// into a 32-bit ARGB target (bytes B, G, R, A, not premultiplied). This is
// the hot path of the view, the exports, printing and the frames: a print
// canvas is tens of millions of pixels, so the work is split into bands of
// rows that run on every core, each band drawing all pictures in order.
// Sampling is bilinear on premultiplied colour with edge clamping, and a
// picture's rectangle covers the pixels whose centres lie inside it.

#include <QImage>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

namespace render {

// progress(done, total): called on the calling thread while rendering.
using Progress = std::function<void(int done, int total)>;

// A rectangle of 32-bit pixels to draw into and its resolution. It may be a
// part of a larger bitmap (the pair export draws each view into its half).
struct RenderTarget {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    double dpiX = 0;
    double dpiY = 0;

    // The whole image at its own resolution (see renderDpi).
    static RenderTarget of(QImage& image);
    static RenderTarget of(QImage& image, double dpiX, double dpiY);
    // Columns x … x + w − 1 of this target, same rows and resolution.
    RenderTarget columns(int x, int w) const;

    bool isValid() const;
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); }
};

// The resolution a bitmap is drawn at. Bitmaps keep theirs as whole dots per
// metre, so 72 dpi reads back as 72.009; a whole number of dots per inch
// that gives the stored value is taken as meant.
double renderDpi(int dotsPerMeter);

// One picture drawn scaled into a canvas rectangle in inches. A negative
// width or height mirrors the picture; an empty one draws nothing.
struct Placement {
    const QImage* image = nullptr;
    QRectF rect;
    // A picture made for this placement alone (a warped layer); image points at it.
    std::shared_ptr<const QImage> owned;

    static Placement holding(QImage picture, const QRectF& rect)
    {
        auto held = std::make_shared<const QImage>(std::move(picture));
        return {held.get(), rect, held};
    }
};

// One view of a canvas wanted at some of its columns only.
struct ColumnView {
    std::vector<Placement> placements;
    const std::vector<int>* columns = nullptr;   // ascending target columns, none negative
};

// Which source columns a picture's drawn columns sample, kept for drawings
// remade again and again over the same columns: a print whose warped layers
// change from band to band draws every other picture at the same columns in
// each band. Shared by the threads that make the drawings.
class ColumnTables {
public:
    ColumnTables();
    ~ColumnTables();
    ColumnTables(const ColumnTables&) = delete;
    ColumnTables& operator=(const ColumnTables&) = delete;

private:
    friend class ScaledDraw;
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Placements mapped onto one target's pixels, ready to be drawn band by band
// from any number of threads.
class ScaledDraw {
public:
    // Throws std::bad_alloc when even the small per-column tables cannot be made.
    ScaledDraw(const std::vector<Placement>& placements, int targetWidth, int targetHeight, double dpiX, double dpiY);
    // Several views side by side in one row, each only at its listed
    // columns: pixel i of a row drawRows draws is the i-th listed column,
    // counting the views in order. An interlaced print needs every viewpoint
    // at a few columns of each lens; its viewpoints show the same pictures
    // moved sideways, so a picture's scaled row is made once for all views.
    // tables, when given, keeps the column tables for later drawings.
    ScaledDraw(const std::vector<ColumnView>& views, int targetHeight, double dpiX, double dpiY,
               ColumnTables* tables = nullptr);
    ~ScaledDraw();
    ScaledDraw(const ScaledDraw&) = delete;
    ScaledDraw& operator=(const ScaledDraw&) = delete;

    // Draws every placement, in order, over rows y0 … y1 − 1 of the target;
    // rows points at the pixels of row y0, rows are bytesPerLine apart.
    void drawRows(uchar* rows, qsizetype bytesPerLine, int y0, int y1) const;
    bool isEmpty() const { return m_items.empty(); }

private:
    struct Item;
    // Consecutive items that sample the same rows of the same picture.
    struct Group {
        size_t first = 0, end = 0;
        // How a group's rows are made: four reads per pixel; both source
        // rows mixed once per source column, then scaled along; or each
        // source row scaled along once per band, then mixed per row.
        enum Order { FourTaps, RowsFirst, ColumnsFirst } order = FourTaps;
        int firstSource = 0, lastSource = -1;   // source columns their taps read
        size_t drawn = 0;                       // columns the group draws in a row
    };
    void drawColumnsFirst(const Group& g, uchar* rows, qsizetype bytesPerLine, int y0, int from, int to,
                          std::vector<uint64_t>& scaled) const;
    void addItem(const Placement& p, const std::vector<int>* columns, int offset, int targetWidth, int targetHeight,
                 double dpiX, double dpiY, ColumnTables* tables);
    void group();
    std::vector<Item> m_items;
    std::vector<Group> m_groups;
};

// Runs work(y0, y1) over bands of at most bandRows rows of a picture
// height rows high, on up to `workers` threads including the calling one.
// The calling thread reports progress(bands done, bands) as it goes. False
// when any band's work returned false or ran out of memory.
bool forEachBand(int height, int bandRows, int workers, const std::function<bool(int y0, int y1)>& work,
                 const Progress& progress = {});

// How many threads are worth starting for about this many pixel operations.
int workersFor(double pixelWork);

// Clears the target to one colour, then draws the placements in order.
// False when memory ran out (the target is then incomplete).
bool drawPlacements(const std::vector<Placement>& placements, const RenderTarget& target, QRgb background,
                    const Progress& progress = {});

} // namespace render
