#pragma once
// How many bytes of decoded pixels one document may hold. Pictures claim
// their size in a few header bytes, so a small file can demand gigabytes;
// every picture's claim is checked against this before anything is decoded,
// by readers and writers alike, so that what is saved always opens again.

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

class CVemoDoc;

namespace pixelbudget {

// The hard ceiling, whatever the machine has.
constexpr qint64 kMaxBytes = qint64(4) << 30;

// The longest side of any picture drawn from a project (a view, an export,
// a print): 87 inches at 12,000 dpi, 290 feet at 300 dpi. Tables and bands
// grow with a side, so past it a canvas is refused before anything is allocated.
constexpr int kMaxSide = 1 << 20;

// A file too short for the picture its header claims (cut off, or lying)
// is decoded only while that costs no more than this: what it holds is
// shown, the rest the decoder makes up is not worth gigabytes.
constexpr qint64 kShortFileBytes = qint64(64) << 20;

// The smaller of the ceiling (lowered, never raised, by the environment
// variable VEMO_PIXEL_BUDGET_MB, for a shared machine or a test), the memory the system has available now and
// what the process's address-space limit (ulimit -v) still leaves.
qint64 bytes();

// Bytes of pixels a w × h ARGB picture takes; negative sizes count as 0.
inline qint64 pictureBytes(qint64 w, qint64 h) { return w > 0 && h > 0 ? w * h * 4 : 0; }
inline qint64 pictureBytes(QSize size) { return pictureBytes(size.width(), size.height()); }

// The most a decode of such a picture holds at once: the decoder's own
// picture in the format it decodes to and, unless that is ARGB32 already
// or converts in place, the ARGB32 copy made of it.
qint64 decodePeakBytes(QSize size, QImage::Format decodedAs);

// Bytes of pixels the document's layers hold already: both pictures of
// every layer and its depth map, each counted as ARGB, as a load counts them.
qint64 heldBy(const CVemoDoc& doc);

// Whether pictures claiming `claim` more bytes may join what `held` bytes
// hold: the same rule a load applies to the whole file.
inline bool admits(qint64 held, qint64 claim) { return claim >= 0 && held + claim <= bytes(); }

// "图像太大 (W × H 像素)，超出了内存预算！": a picture refused by its header.
QString tooLargeText(QSize size);
// A picture refused because its file is far too short for the size it claims.
QString shortFileText(QSize size);

} // namespace pixelbudget
