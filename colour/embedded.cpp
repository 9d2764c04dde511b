/*
 * Finds the ICC profile a picture file carries, choosing the reader by the file's first eight
 * bytes. JPEG is walked marker by marker and PNG chunk by chunk through the open QFile, while TIFF
 * is reopened by path through libtiff with its messages silenced. Each reader returns an empty
 * EmbeddedProfile when there is no profile, and damaged() when there is one that cannot be put
 * together, so a caller can tell the two apart.
 */
#include "colour/embedded.h"

#include <QFile>
#include <QtEndian>

#include <cstdarg>
#include <cstring>
#include <map>

#include <tiffio.h>
#include <zlib.h>

namespace colour {

namespace {

// A cap of 64 MiB on a PNG profile, applied both to the compressed chunk and to the inflated
// output.
constexpr qint64 kMaxProfileBytes = 64 << 20;

EmbeddedProfile damaged() { return {QByteArray(), true}; }

bool readExactly(QFile& file, char* into, qint64 n) { return file.read(into, n) == n; }

EmbeddedProfile fromJpeg(QFile& file)
{
    static const char kIcc[] = "ICC_PROFILE";   // with its terminating zero: 12 bytes
    // The pieces are keyed by sequence number; std::map keeps the keys in ascending order, so the
    // pieces join in order whatever order the file stores them in.
    std::map<int, QByteArray> pieces;
    int count = 0;
    bool inconsistent = false;
    // Offset 2 skips the start-of-image marker that embeddedProfile has already checked.
    file.seek(2);
    uchar m[2];
    while (readExactly(file, reinterpret_cast<char*>(m), 2)) {
        if (m[0] != 0xFF)
            break;   // not a marker where one must be: the decoder will say more
        if (m[1] == 0xFF) {   // fill byte
            // Steps back one byte so this 0xFF is read again as the first byte of the next marker
            // pair.
            file.seek(file.pos() - 1);
            continue;
        }
        if (m[1] == 0xDA || m[1] == 0xD9)   // the pixels (or the end) begin: no marker of ours follows
            break;
        // TEM and RST0 to RST7 stand alone and have no length field.
        if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7))
            continue;
        uchar len[2];
        if (!readExactly(file, reinterpret_cast<char*>(len), 2))
            break;
        // The length counts its own two bytes: a field of 16 gives 14 bytes of payload, and a
        // field under 2 ends the walk.
        const int length = (len[0] << 8 | len[1]) - 2;
        if (length < 0)
            break;
        // APP2 must hold at least the 12-byte tag plus the sequence and count bytes; a shorter
        // APP2 segment is skipped like any other.
        if (m[1] == 0xE2 && length >= 14) {
            QByteArray payload = file.read(length);
            if (payload.size() != length)
                return damaged();
            if (std::memcmp(payload.constData(), kIcc, 12) == 0) {
                const int seq = uchar(payload[12]);
                const int n = uchar(payload[13]);
                // Every piece must give the same count as the piece read before it.
                if (count && n != count)
                    inconsistent = true;
                count = n;
                // Sequence numbers run from 1 to the count, each once; a repeated number still
                // overwrites the earlier piece, but it marks the set inconsistent.
                if (seq < 1 || seq > n || pieces.count(seq))
                    inconsistent = true;
                pieces[seq] = payload.mid(14);
            }
            continue;
        }
        if (!file.seek(file.pos() + length))
            break;
    }
    // Having no ICC piece at all is not damage; the file simply carries no profile.
    if (pieces.empty())
        return {};
    // Pieces 1 and 3 of 3 give a map size of 2 against a count of 3, so a missing piece makes the
    // profile damaged.
    if (inconsistent || int(pieces.size()) != count)
        return damaged();
    QByteArray bytes;
    for (const auto& piece : pieces)
        bytes += piece.second;
    return {bytes, false};
}

EmbeddedProfile fromPng(QFile& file)
{
    // Skips the 8-byte signature; each chunk header is a 4-byte big-endian length followed by the
    // 4-byte type.
    file.seek(8);
    char head[8];
    while (readExactly(file, head, 8)) {
        const quint32 length = qFromBigEndian<quint32>(head);
        const QByteArray type(head + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type != "iCCP") {
            // Skips the chunk's data plus the 4-byte CRC that follows every chunk.
            if (!file.seek(file.pos() + qint64(length) + 4))
                break;
            continue;
        }
        // Checked before the read, so a huge declared length is reported as damage without being
        // allocated.
        if (length > quint32(kMaxProfileBytes))
            return damaged();
        const QByteArray data = file.read(qint64(length));
        const qsizetype name = data.indexOf('\0');
        // A name of 1 to 79 bytes, then compression method 0 (deflate).
        if (data.size() != qsizetype(length) || name < 1 || name > 79 || name + 2 > data.size() || data[name + 1] != 0)
            return damaged();
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return damaged();
        QByteArray out;
        // The compressed data starts after the name, its terminating zero and the method byte,
        // hence name + 2.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + name + 2));
        z.avail_in = uInt(data.size() - name - 2);
        int rc = Z_OK;
        char buffer[1 << 15];
        // Inflates in 32 KiB steps. When the output passes the cap, the loop leaves with rc still
        // Z_OK, and the check below then reports damage.
        while (rc == Z_OK && out.size() <= kMaxProfileBytes) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
            if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
                break;   // input ran out before the stream's end
        }
        inflateEnd(&z);
        // Only a stream that reached its end and gave some output counts; a truncated or corrupt
        // stream is damage.
        if (rc != Z_STREAM_END || out.isEmpty())
            return damaged();
        return {out, false};
    }
    return {};
}

// Returning 1 marks the message as handled, so libtiff prints nothing.
int quietTiff(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

EmbeddedProfile fromTiff(const QString& path)
{
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, quietTiff, nullptr);
    TIFF* tif = TIFFOpenExt(QFile::encodeName(path).constData(), "r", opts);
    TIFFOpenOptionsFree(opts);
    if (!tif)
        return {};
    EmbeddedProfile found;
    uint32_t count = 0;
    void* data = nullptr;
    // Reads the tag from the first directory; a tag that is present but has zero bytes counts as
    // no profile.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) && data && count > 0)
        found.bytes = QByteArray(static_cast<const char*>(data), qsizetype(count));
    TIFFClose(tif);
    return found;
}

} // namespace

EmbeddedProfile embeddedProfile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray magic = file.read(8);
    if (magic.startsWith("\xFF\xD8"))
        return fromJpeg(file);
    if (magic == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return fromPng(file);
    // Little-endian and big-endian classic TIFF headers, then the same two for BigTIFF.
    if (magic.startsWith(QByteArray("II*\0", 4)) || magic.startsWith(QByteArray("MM\0*", 4)) || magic.startsWith(QByteArray("II+\0", 4))
        || magic.startsWith(QByteArray("MM\0+", 4))) {
        // Closed first, because libtiff opens the file again by its path.
        file.close();
        return fromTiff(path);
    }
    // Any other format is reported as carrying no profile, not as damaged.
    return {};
}

} // namespace colour
