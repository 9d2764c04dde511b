/*
 * Builds the hostile test files byte by byte rather than storing them. The little-endian helpers
 * append integers, float bit patterns and length-prefixed UTF-16 strings. layerItems turns layer
 * specs into the item stream that both project and templateFile append after their own headers.
 * The picture bombs either start from a real encoded picture and overwrite the size its header
 * claims, or lay out a header by hand. Either way the files stay a few hundred bytes while
 * claiming huge pixel counts.
 */
#include "craftedfiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace crafted {

namespace {

// Swaps v to little-endian in place and appends its raw bytes, so the output is the same on any
// host byte order.
template <typename T> void le(QByteArray& out, T v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// memcpy copies the float's bit pattern into an integer without an aliasing cast, so floats go out
// little-endian like the integers.
void f32(QByteArray& out, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    le<quint32>(out, bits);
}

void string(QByteArray& out, const QString& s)
{
    // The prefix counts bytes, including the 16-bit terminator: "ab" gives 2 * 2 + 2 = 6. Both
    // size() and the loop count UTF-16 code units, so they agree.
    le<quint32>(out, quint32(2 * s.size() + 2));
    for (QChar c : s)
        le<quint16>(out, c.unicode());
    le<quint16>(out, 0);
}

QByteArray layerItems(const QVector<LayerSpec>& layers)
{
    QByteArray out;
    for (const LayerSpec& l : layers) {
        le<quint16>(out, 0);
        string(out, l.name);
        le<quint16>(out, 1);
        string(out, l.owner);
        le<quint16>(out, 3);
        le<quint16>(out, 1);
        le<quint16>(out, 4);
        // Each layer's rectangle sits at the origin with the spec's width and height.
        for (float v : {0.0f, 0.0f, l.width, l.height})
            f32(out, v);
        // A picture item is written only for a non-empty picture, as a 32-bit byte count followed
        // by the bytes.
        if (!l.leftPicture.isEmpty()) {
            le<quint16>(out, 16);
            le<quint32>(out, quint32(l.leftPicture.size()));
            out += l.leftPicture;
        }
    }
    return out;
}

} // namespace

QByteArray jpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(0xFFC86432u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(50);
    writer.write(image);
    return bytes;
}

QByteArray jpegBomb(int w, int h, bool whole)
{
    // Walks the JPEG segments from just past the start marker. Each segment's big-endian length
    // counts itself but not its two marker bytes, so the next one starts at i + 2 + length. In
    // SOF0 to SOF2 frame headers the height lies at i + 5 and the width at i + 7. The quint16
    // casts wrap any size above 65535.
    QByteArray d = jpeg(16, 16);
    int i = 2;
    while (i + 4 <= d.size()) {
        const uchar marker = uchar(d[i + 1]);
        const int length = qFromBigEndian<quint16>(d.constData() + i + 2);
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian<quint16>(quint16(h), d.data() + i + 5);
            qToBigEndian<quint16>(quint16(w), d.data() + i + 7);
        }
        // At the scan header, the truncated variant keeps that header plus 16 bytes of entropy
        // data. If no scan is found, the file comes back with only its size patched.
        if (marker == 0xDA)
            return whole ? d : d.left(i + 2 + length + 16);
        i += 2 + length;
    }
    return d;
}

QByteArray bmpBomb(int w, int h)
{
    QByteArray out("BM");
    // BMP rows are padded to 4 bytes. For w = 30000, a row is 90000 bytes, and 30000 rows give a
    // claimed size of 2,700,000,054, which still fits in 32 bits.
    const quint32 rowBytes = (quint32(w) * 3 + 3) & ~3u;
    le<quint32>(out, 54 + rowBytes * quint32(h));   // the file's claimed size
    le<quint32>(out, 0);
    // 54 is the pixel offset, the 14-byte file header plus the 40-byte info header. Only 64 bytes
    // of pixels follow.
    le<quint32>(out, 54);
    le<quint32>(out, 40);
    le<qint32>(out, w);
    le<qint32>(out, h);
    le<quint16>(out, 1);
    le<quint16>(out, 24);
    for (int i = 0; i < 6; ++i)
        le<quint32>(out, 0);
    out.append(64, '\x7f');
    return out;
}

QByteArray gifBomb(int w, int h)
{
    QByteArray out("GIF89a");
    // The logical screen and the frame both claim w × h. The quint16 casts wrap sizes above 65535.
    le<quint16>(out, quint16(w));
    le<quint16>(out, quint16(h));
    out.append("\x80\x00\x00", 3);                 // a two-colour table
    out.append("\x00\x00\x00\xff\xff\xff", 6);
    out.append(',');
    le<quint16>(out, 0);
    le<quint16>(out, 0);
    le<quint16>(out, quint16(w));
    le<quint16>(out, quint16(h));
    out.append('\0');
    out.append("\x02\x02\x44\x01\x00;", 6);          // a sliver of LZW data, then the end
    return out;
}

QByteArray pngGreyBomb(int w, int h)
{
    // Starts from a valid 1 × 1 PNG. IHDR's width and height sit at offsets 16 and 20, after the
    // 8-byte signature and the chunk's length and type.
    QImage tiny(1, 1, QImage::Format_Grayscale8);
    tiny.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "png");
    // IHDR's width and height; the chunk's checksum no longer matches, as in
    // a file made to lie.
    qToBigEndian<quint32>(quint32(w), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(h), bytes.data() + 20);
    return bytes;
}

QByteArray mpoWithBombRight()
{
    return jpeg(64, 48) + jpegBomb(30000, 30000, true);
}

QByteArray project(float canvasWidth, float canvasHeight, const QVector<LayerSpec>& layers)
{
    QByteArray out("VEMO1.11");
    f32(out, canvasWidth);
    f32(out, canvasHeight);
    f32(out, 32);
    le<qint32>(out, 0);
    return out + layerItems(layers);
}

QByteArray templateFile(const QVector<LayerSpec>& layers)
{
    return QByteArray("VEMT1.00") + layerItems(layers);
}

QByteArray manySubLayers(int count)
{
    // The owner comes first so each sub-layer names an earlier layer. reserve avoids repeated
    // regrowth for counts like 80000.
    QVector<LayerSpec> layers{{QStringLiteral("owner"), {}, jpeg(8, 8), 6, 9}};
    layers.reserve(count + 1);
    for (int i = 0; i < count; ++i)
        layers.push_back({QStringLiteral("s%1").arg(i), QStringLiteral("owner"), {}, 1, 1});
    return project(6, 9, layers);
}

QVector<File> all()
{
    // The bomb is built once, so the bare file and both containers carry identical bytes.
    const QByteArray bomb = jpegBomb(30000, 30000);
    const QVector<LayerSpec> bombLayer{{QStringLiteral("bomb"), {}, bomb, 6, 9}};
    const QVector<LayerSpec> plainLayer{{QStringLiteral("photo"), {}, jpeg(32, 32), 6, 9}};
    return {
        {QStringLiteral("bomb.jpg"), bomb},
        {QStringLiteral("bomb-whole.jpg"), jpegBomb(30000, 30000, true)},
        {QStringLiteral("bomb.bmp"), bmpBomb(30000, 30000)},
        {QStringLiteral("bomb.gif"), gifBomb(65535, 65535)},
        {QStringLiteral("bomb-grey.png"), pngGreyBomb(40000, 40000)},
        {QStringLiteral("bomb-right.mpo"), mpoWithBombRight()},
        {QStringLiteral("bomb-photo.vmx"), project(6, 9, bombLayer)},
        {QStringLiteral("bomb-photo.vmt"), templateFile(bombLayer)},
        {QStringLiteral("huge-canvas.vmx"), project(1e6f, 1e6f, plainLayer)},
        {QStringLiteral("huge-layer.vmx"), project(6, 9, {{QStringLiteral("wide"), {}, jpeg(32, 32), 1e6f, 1e6f}})},
    };
}

} // namespace crafted
