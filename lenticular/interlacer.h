#pragma once
// The interlaced picture of a lenticular print, made in bands of rows and
// handed to a sink as it goes. For every output pixel only the frames that
// lie under it are drawn, and only there, so a print of N viewpoints costs
// little more than one view at the same size and never holds a whole frame.

#include <QImage>
#include <QString>

#include <atomic>
#include <vector>

#include "lenticular/lens.h"
#include "model/rowsink.h"
#include "view/scaledraw.h"

class CVemoDoc;

namespace lenticular {

enum class OutputMode { BySequence = 0, ByLayer = 1 };   // the dialog's radio index

constexpr int kDefaultFrames = 15;
constexpr int kMinFrames = 2;
constexpr int kMaxFrames = 60;

// The frame count a print by layer takes when the user chooses none: one
// frame per printer dot under a lens, floor(dpi / lpi), held to
// kMinFrames … kMaxFrames, so that no strip is narrower than a dot and
// the print never starts by asking about blur. kDefaultFrames when the
// lens is not usable.
int defaultFrames(double dpi, double lpi);

struct PrintSettings {
    OutputMode mode = OutputMode::ByLayer;
    // lens.frames is N for a print by layer; by sequence the visible
    // top-level layers decide it.
    LensSettings lens;
    bool marks = false;
    int bandRows = 0;   // rows made at a time per thread; 0 chooses by memory
};

// The size of the output: the canvas at lens.dpi (truncated), plus the
// margin of the registration marks when they are asked for.
struct PrintLayout {
    int pictureWidth = 0, pictureHeight = 0;
    int margin = 0;
    int width = 0, height = 0;
};
PrintLayout printLayout(const CVemoDoc& doc, const PrintSettings& settings);

// The lens settings a print will use: by sequence, N becomes the number of
// visible top-level layers. Ask pitchQuestion() of these before printing.
LensSettings effectiveLens(const CVemoDoc& doc, const PrintSettings& settings);

struct PrintResult {
    enum Status { Done, Cancelled, Failed };
    Status status = Failed;
    QString message;   // for Failed
    bool ok() const { return status == Done; }
};

inline const char* const kNoFrames = "没有可见的图层，无法输出！";
inline const char* const kBadLens = "光栅或打印分辨率无效！";

// Makes the interlaced picture of the project and writes it into the sink,
// then finishes the sink. progress(rows made, rows) is called on the
// calling thread; setting *cancel stops at the next band, and the sink is
// then not finished (a file sink leaves no file).
PrintResult interlaceProject(const CVemoDoc& doc, const PrintSettings& settings, RowSink& sink,
                             const render::Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// The frame a print is seen as from straight in front, the middle one
// ((N − 1) / 2 of the frames the settings make), drawn over the print's
// black at dpi: what a preview of the print shows. All black when nothing
// would be printed; null when memory ran out.
QImage middleFrame(const CVemoDoc& doc, const PrintSettings& settings, double dpi);

// Interlaces N given frames of one size (lens.frames of them) into a
// picture of that size.
PrintResult interlaceImages(const std::vector<QImage>& frames, const LensSettings& lens, RowSink& sink,
                            const render::Progress& progress = {}, const std::atomic<bool>* cancel = nullptr);

} // namespace lenticular
