#pragma once
// The viewpoint frames as a looping animated picture for screens: GIF
// (a palette of its own for every frame) or WebP. Files are written whole
// or not at all: a failed write leaves any earlier file in place.

#include <QImage>
#include <QString>

#include <vector>

class CVemoDoc;

namespace anim {

enum class Format { Unknown, Gif, WebP };
// By the path's ending: .gif or .webp, in any case.
Format formatForPath(const QString& path);

struct Options {
    int delayMs = 100;     // how long each frame stays
    bool bounce = false;   // play back again from the last frame to the second
    int width = 0;         // scale the frames to this width (0: as they are)
};

constexpr int kMaxWidth = 8000;
constexpr int kMaxDelayMs = 60000;

// The frames in playing order: 0 … n − 1, and with bounce n − 2 … 1 after
// them, so that looping never shows an end frame twice (2n − 2 in all).
std::vector<int> playOrder(int n, bool bounce);

struct Result {
    bool ok = false;
    QString message;   // empty when ok
    int frames = 0;    // written
    QSize size;
};

// Writes the frames (null entries are refused) in playing order.
Result writeAnimation(const std::vector<QImage>& frames, const QString& path, const Options& options);

// The project's viewpoint frames from the frame synthesis; false when
// memory ran out. Every entry is filled on success.
bool viewpointFrames(const CVemoDoc& doc, int count, std::vector<QImage>* out);

inline const char* const kUnknownFormat = "动画文件必须以 .gif 或 .webp 结尾！";
inline const char* const kNoFrames = "没有可保存的动画帧！";
inline const char* const kWriteFailed = "动画文件保存失败！";
inline const char* const kNoMemory = "内存不足！";

} // namespace anim
