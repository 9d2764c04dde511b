/*
 * Finds the two views of a stereo pair stored as JPEG pictures placed one after another in one
 * file. readIndex walks the first picture's header segments to an APP2 "MPF" segment, and
 * parseIndex reads its TIFF-style directory into entries holding each picture's offset and size.
 * When there is no usable index, scanSecond uses jpegEnd to find where the first JPEG ends and
 * looks for another after it. readStereoPair reads the whole file and picks the two pictures. It
 * weighs their headers against each other and the pixel budget before decoding both. named decides
 * whether a failure is a Refused outcome with a message or NotAPair.
 */
#include "model/mpo.h"

#include <QFile>

#include "model/imageheader.h"
#include "model/imaging.h"
#include "model/pixelbudget.h"

namespace mpo {

namespace {

constexpr uint16_t kTagNumberOfImages = 0xB001;
constexpr uint16_t kTagEntries = 0xB002;
// Each entry holds attribute, size and offset as 32-bit values at 0, 4 and 8; the rest is not
// read.
constexpr int kEntryBytes = 16;

// The byte is read unsigned; callers check the bounds.
uint8_t byteAt(const QByteArray& d, qint64 i) { return uint8_t(d[qsizetype(i)]); }

// JPEG segment lengths are big-endian whatever order the index uses.
uint16_t be16(const QByteArray& d, qint64 i) { return uint16_t(byteAt(d, i) << 8 | byteAt(d, i + 1)); }

// Readers in the index's own byte order; the caller has checked the bounds.
struct Order {
    bool little = false;
    uint16_t u16(const QByteArray& d, qint64 i) const
    {
        return little ? uint16_t(byteAt(d, i) | byteAt(d, i + 1) << 8) : be16(d, i);
    }
    uint32_t u32(const QByteArray& d, qint64 i) const
    {
        // Halves are read in the same order. Little-endian bytes 01 02 03 04 give a = 0x0201 and b
        // = 0x0403, and so 0x04030201.
        const uint32_t a = u16(d, i), b = u16(d, i + 2);
        return little ? (b << 16 | a) : (a << 16 | b);
    }
};

bool startsJpeg(const QByteArray& d, qint64 at)
{
    // Start-of-image followed by the 0xFF of the next marker; the three bytes are checked to fit
    // before being read.
    return at >= 0 && at + 3 <= d.size() && byteAt(d, at) == 0xFF && byteAt(d, at + 1) == 0xD8
        && byteAt(d, at + 2) == 0xFF;
}

// Marker codes that carry no length field.
bool standalone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// The index inside one APP2 "MPF" segment: [base, end) from the byte-order
// mark to the segment's end. Every offset in it counts from base.
Index parseIndex(const QByteArray& d, qint64 base, qint64 end, std::vector<Entry>* entries)
{
    const qint64 len = end - base;
    // Eight bytes is the least a header needs: the order mark, 0x002A and the directory offset.
    if (len < 8)
        return Index::Damaged;
    Order order;
    if (byteAt(d, base) == 'I' && byteAt(d, base + 1) == 'I')
        order.little = true;
    else if (!(byteAt(d, base) == 'M' && byteAt(d, base + 1) == 'M'))
        return Index::Damaged;
    if (order.u16(d, base + 2) != 0x002A)
        return Index::Damaged;
    const qint64 ifd = order.u32(d, base + 4);
    // The directory must start past the header and leave room for its 2-byte field count.
    if (ifd < 8 || ifd + 2 > len)
        return Index::Damaged;
    const qint64 fields = order.u16(d, base + ifd);
    // Each field is 12 bytes, so 3 fields at offset 8 need 8 + 2 + 36 = 46 bytes.
    if (ifd + 2 + fields * 12 > len)
        return Index::Damaged;

    qint64 count = -1, entryOffset = -1, entryBytes = -1;
    for (qint64 f = 0; f < fields; ++f) {
        const qint64 at = base + ifd + 2 + f * 12;
        const uint16_t tag = order.u16(d, at);
        if (tag == kTagNumberOfImages)
            count = order.u32(d, at + 8);
        else if (tag == kTagEntries) {
            entryBytes = order.u32(d, at + 4);
            entryOffset = order.u32(d, at + 8);
        }
    }
    // A tag that is missing leaves -1 and fails here; entryBytes must be exactly count × 16, e.g.
    // 32 for two pictures.
    if (count < 1 || count > kMaxEntries || entryBytes != count * kEntryBytes || entryOffset < 8
        || entryOffset + entryBytes > len)
        return Index::Damaged;

    std::vector<Entry> found;
    found.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = base + entryOffset + i * kEntryBytes;
        Entry e;
        e.attribute = order.u32(d, at);
        e.size = order.u32(d, at + 4);
        const qint64 offset = order.u32(d, at + 8);
        // The first picture is the file itself and is written with offset 0.
        e.offset = i == 0 ? 0 : base + offset;
        // Every picture must lie inside the data and begin with a JPEG start; a later picture with
        // offset 0 is refused.
        if ((i > 0 && offset == 0) || e.size <= 0 || e.offset + e.size > d.size() || !startsJpeg(d, e.offset))
            return Index::Damaged;
        found.push_back(e);
    }
    *entries = std::move(found);
    return Index::Valid;
}

} // namespace

Index readIndex(const QByteArray& d, std::vector<Entry>* entries)
{
    // Cleared first, so entries is empty unless the result is Valid.
    entries->clear();
    if (!startsJpeg(d, 0))
        return Index::None;
    // Starts past the start-of-image; each step needs 4 bytes for a marker and its length.
    qint64 pos = 2;
    while (pos + 4 <= d.size()) {
        if (byteAt(d, pos) != 0xFF)
            return Index::None;
        const uint8_t marker = byteAt(d, pos + 1);
        if (marker == 0xFF) {   // fill byte
            ++pos;
            continue;
        }
        if (standalone(marker)) {
            pos += 2;
            continue;
        }
        // The index sits among the first picture's header segments.
        if (marker == 0xDA || marker == 0xD9)
            return Index::None;
        // The length counts its own two bytes but not the marker, so the segment ends at pos + 2 +
        // length.
        const qint64 length = be16(d, pos + 2);
        const qint64 end = pos + 2 + length;
        if (length < 2 || end > d.size())
            return Index::None;
        // The index begins at pos + 8, after the marker (2), the length (2) and the 4-byte "MPF\0"
        // identifier.
        if (marker == 0xE2 && length >= 2 + 4 && d.mid(qsizetype(pos + 4), 4) == QByteArray("MPF\0", 4))
            return parseIndex(d, pos + 8, end, entries);
        pos = end;
    }
    return Index::None;
}

// Gives the offset just past the end-of-image marker of the JPEG starting at from, or -1 when the
// bytes do not form a complete JPEG.
qint64 jpegEnd(const QByteArray& d, qint64 from)
{
    if (!startsJpeg(d, from))
        return -1;
    qint64 pos = from + 2;
    while (pos + 2 <= d.size()) {
        if (byteAt(d, pos) != 0xFF)
            return -1;
        const uint8_t marker = byteAt(d, pos + 1);
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xD9)
            return pos + 2;
        if (standalone(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > d.size())
            return -1;
        const qint64 length = be16(d, pos + 2);
        if (length < 2 || pos + 2 + length > d.size())
            return -1;
        pos += 2 + length;
        // Only a start-of-scan segment is followed by entropy-coded data to skip.
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: 0xFF is followed by 0 (a stuffed byte) or a
        // restart mark inside it; any other mark ends it.
        while (pos + 1 < d.size()) {
            if (byteAt(d, pos) != 0xFF) {
                ++pos;
                continue;
            }
            const uint8_t next = byteAt(d, pos + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                pos += 2;
            else if (next == 0xFF)
                ++pos;
            else
                break;
        }
        // The data ran out inside the scan without a closing marker.
        if (pos + 1 >= d.size())
            return -1;
    }
    return -1;
}

// The first picture spans bytes 0 to end1, and the second spans start2 to end2; attribute 0 marks
// both as found by scanning.
bool scanSecond(const QByteArray& d, Entry* first, Entry* second)
{
    const qint64 end1 = jpegEnd(d, 0);
    if (end1 < 0)
        return false;
    // The search starts at end1, so bytes inside the first picture are never taken for the second.
    const qint64 start2 = d.indexOf(QByteArray("\xFF\xD8\xFF", 3), qsizetype(end1));
    if (start2 < 0)
        return false;
    const qint64 end2 = jpegEnd(d, start2);
    if (end2 < 0)
        return false;
    *first = Entry{0, 0, end1};
    *second = Entry{0, start2, end2 - start2};
    return true;
}

Outcome readStereoPair(const QString& path, bool named, QImage* left, QImage* right, QString* message,
                       bool* outOfMemory)
{
    const QString damaged = QStringLiteral("\"%1\"").arg(path) + QString::fromUtf8(kDamaged);
    auto refuse = [&](const QString& text) {
        if (message)
            *message = text;
        return Outcome::Refused;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::NotAPair;   // the decoder reports what is wrong with the file
    // The whole file is read into memory, so a file over kMaxFileBytes is turned away before
    // reading.
    if (file.size() > kMaxFileBytes)
        return named ? refuse(damaged) : Outcome::NotAPair;
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc&) {
        return Outcome::NotAPair;
    }
    // A short read is treated as damage.
    if (data.size() != file.size())
        return named ? refuse(damaged) : Outcome::NotAPair;

    std::vector<Entry> entries;
    const Index index = readIndex(data, &entries);
    Entry first, second;
    bool fromIndex = false;
    // Entries whose type carries the large-thumbnail bits are dropped, so a preview never becomes
    // a view.
    if (index == Index::Valid) {
        std::vector<Entry> pictures;
        for (const Entry& e : entries)
            if ((e.type() & 0xFF0000u) != kTypeLargeThumbnailMask)
                pictures.push_back(e);
        // A camera's ordinary photo may index a preview of itself; only
        // views of a stereo set make a .jpg a pair.
        if (pictures.size() < 2 || (!named && pictures[1].type() != kTypeDisparity))
            return named ? refuse(damaged) : Outcome::NotAPair;
        first = pictures[0];
        second = pictures[1];
        fromIndex = true;
    } else if ((index == Index::Damaged || named) && scanSecond(data, &first, &second)) {
        fromIndex = false;
    } else {
        return named ? refuse(damaged) : Outcome::NotAPair;
    }
    // A pair found by scanning a .jpg is only a guess: anything short of two
    // equal pictures leaves the file an ordinary photo.
    const bool sure = named || fromIndex;

    // Each picture is copied out so that it decodes on its own.
    const QByteArray firstBytes = data.mid(qsizetype(first.offset), qsizetype(first.size));
    const QByteArray secondBytes = data.mid(qsizetype(second.offset), qsizetype(second.size));
    // Both headers are read before either picture is decoded: a pair whose
    // sizes differ, or which would not fit the budget together, costs no decode.
    const imageheader::Info leftHeader = imageheader::readBytes(firstBytes);
    const imageheader::Info rightHeader = imageheader::readBytes(secondBytes);
    const QString sizesDiffer = QStringLiteral("\"%1\"").arg(path) + QString::fromUtf8(kSizesDiffer);
    if (leftHeader.valid() && rightHeader.valid()) {
        if (leftHeader.size != rightHeader.size)
            return sure ? refuse(sizesDiffer) : Outcome::NotAPair;
        // The left picture is held whole while the right one decodes, so the budget counts its
        // full size plus the right decode's peak.
        const qint64 both = pixelbudget::pictureBytes(leftHeader.size)
                          + pixelbudget::decodePeakBytes(rightHeader.size, rightHeader.decodedAs);
        if (both > pixelbudget::bytes()) {
            // The flag is set even when the result is NotAPair.
            if (outOfMemory)
                *outOfMemory = true;
            return sure ? refuse(pixelbudget::tooLargeText(leftHeader.size)) : Outcome::NotAPair;
        }
    }

    img::DecodeReport report;
    QImage l = img::decodeBytes(firstBytes, &report);
    QImage r;
    // The right picture is decoded only after the left one succeeded, and the same report is
    // passed to both decodes.
    if (!l.isNull())
        r = img::decodeBytes(secondBytes, &report);
    if (report.outOfMemory && outOfMemory)
        *outOfMemory = true;
    if (l.isNull() || r.isNull()) {
        if (!sure)
            return Outcome::NotAPair;
        if (report.overBudget)
            return refuse(pixelbudget::tooLargeText(report.claimed));
        if (report.tooShort)
            return refuse(QStringLiteral("\"%1\"").arg(path) + pixelbudget::shortFileText(report.claimed));
        // When memory was the cause, the message is empty and outOfMemory carries the reason.
        return refuse(report.outOfMemory ? QString() : damaged);
    }
    // Headers may have been unreadable, so the sizes are compared again after decoding.
    if (l.size() != r.size())
        return sure ? refuse(sizesDiffer) : Outcome::NotAPair;
    *left = l;
    *right = r;
    return Outcome::Found;
}

} // namespace mpo
