#pragma once
// How many bytes of decoded pixels one document may hold. Pictures claim
// their size in a few header bytes, so a small file can demand gigabytes;
// every picture's claim is checked against this before anything is decoded.

#include <QtGlobal>

class CVemoDoc;

namespace pixelbudget {

// The hard ceiling, whatever the machine has.
constexpr qint64 kMaxBytes = qint64(4) << 30;

// The smaller of the ceiling and the memory the system has available now.
qint64 bytes();

// Bytes of pixels a w × h ARGB picture takes; negative sizes count as 0.
inline qint64 pictureBytes(qint64 w, qint64 h) { return w > 0 && h > 0 ? w * h * 4 : 0; }

// Bytes of pixels the document's layers hold already.
qint64 heldBy(const CVemoDoc& doc);

} // namespace pixelbudget
