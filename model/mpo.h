#pragma once
// Stereo pairs in multi-picture JPEG files, as stereo cameras and phones
// write them: one JPEG after another in one file, the first carrying an
// index (an APP2 "MPF" segment) of where each picture starts and how long
// it is. Only the byte layout is read here; decoding is the imaging layer's.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace mpo {

// What the index says of one picture. Offsets are from the file's start.
struct Entry {
    uint32_t attribute = 0;   // flags and the picture's type (low 24 bits)
    qint64 offset = 0;
    qint64 size = 0;
    uint32_t type() const { return attribute & 0xFFFFFFu; }
};

// Picture types of the index that matter here.
constexpr uint32_t kTypeDisparity = 0x020002;   // one view of a stereo or multi-view set
constexpr uint32_t kTypeLargeThumbnailMask = 0x010000;   // previews a camera keeps beside a photo

enum class Index {
    None,      // not a JPEG, or a JPEG without a multi-picture index
    Valid,     // *entries holds every picture, each inside the file and starting with a JPEG mark
    Damaged,   // an index is there but cannot be trusted
};

// Reads the index of the first picture. Never reads outside data and
// allocates no more than the index's own entries (at most kMaxEntries).
constexpr int kMaxEntries = 256;
Index readIndex(const QByteArray& data, std::vector<Entry>* entries);

// Where the JPEG starting at `from` ends (just past its end-of-image mark),
// walking its segments and skipping its entropy-coded data; −1 when the data
// ends first or is not a JPEG there.
qint64 jpegEnd(const QByteArray& data, qint64 from);

// The second picture found by walking the first one to its end and looking
// for the next start of a JPEG; false when there is none.
bool scanSecond(const QByteArray& data, Entry* first, Entry* second);

// The stereo pair of a file: Found with both pictures decoded (first left,
// second right, of equal size); NotAPair when the file is an ordinary photo
// and should be imported as one; Refused with *message for a multi-picture
// file whose pair cannot be read. `named` says the file is called .mpo, so
// it is meant to be a pair even when its index is broken or missing.
enum class Outcome { NotAPair, Found, Refused };
Outcome readStereoPair(const QString& path, bool named, QImage* left, QImage* right, QString* message,
                       bool* outOfMemory = nullptr);

// The largest file read whole for its pictures.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

inline const char* const kDamaged = "MPO立体照片已损坏，找不到第二张图像！";
inline const char* const kSizesDiffer = "MPO立体照片的左右图像大小不一致，不能导入！";

} // namespace mpo
