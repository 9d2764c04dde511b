#include "model/imageheader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include "model/pngcodec.h"

namespace imageheader {

namespace {

// The first bytes hold every header this reads: JFIF's APP0 comes right
// after the start mark, BMP's info header at byte 14, PNG's pHYs before
// the pixels.
constexpr qint64 kHeadBytes = 64 * 1024;

// JFIF density, as Qt's JPEG reader turns it into dots per metre.
void jfifResolution(const QByteArray& d, Info* info)
{
    if (d.size() < 20 || uchar(d[0]) != 0xFF || uchar(d[1]) != 0xD8 || uchar(d[2]) != 0xFF || uchar(d[3]) != 0xE0
        || d.mid(6, 5) != QByteArray("JFIF\0", 5))
        return;
    const int unit = uchar(d[13]);
    const int x = qFromBigEndian<quint16>(d.constData() + 14), y = qFromBigEndian<quint16>(d.constData() + 16);
    if (unit == 1) {
        info->dotsPerMeterX = int(100. * x / 2.54);
        info->dotsPerMeterY = int(100. * y / 2.54);
    } else if (unit == 2) {
        info->dotsPerMeterX = 100 * x;
        info->dotsPerMeterY = 100 * y;
    }
}

void bmpResolution(const QByteArray& d, Info* info)
{
    // BITMAPINFOHEADER and its successors keep pels per metre at 38 and 42.
    if (d.size() < 46 || d[0] != 'B' || d[1] != 'M' || qFromLittleEndian<quint32>(d.constData() + 14) < 40)
        return;
    const qint32 x = qFromLittleEndian<qint32>(d.constData() + 38), y = qFromLittleEndian<qint32>(d.constData() + 42);
    if (x > 0 && y > 0) {
        info->dotsPerMeterX = x;
        info->dotsPerMeterY = y;
    }
}

// Huffman-coded JPEG spends at least one bit on every 8 × 8 block of its
// first component; arithmetic coding (SOF9 and up) has no such floor.
qint64 fewestJpegBytes(const QByteArray& d, qint64 pixels)
{
    int at = 2;
    while (at + 4 <= d.size() && uchar(d[at]) == 0xFF) {
        const uchar marker = uchar(d[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker >= 0xC9 ? 0 : pixels / 512;
        if (marker == 0xDA)
            break;
        at += 2 + qFromBigEndian<quint16>(d.constData() + at + 2);
    }
    return 0;
}

qint64 fewestBytes(const QByteArray& head, bool isPng, QSize size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    if (isPng)   // deflate packs at most 1032 bytes into one; a row is at least a bit a pixel and its filter byte
        return size.height() * (1 + (qint64(size.width()) + 7) / 8) / 1032;
    if (head.startsWith("\xFF\xD8"))
        return fewestJpegBytes(head, pixels);
    if (head.startsWith("GIF8"))   // an LZW code of at most 12 bits stands for at most 4096 pixels
        return pixels / 4096 * 3 / 2;
    return 0;
}

} // namespace

Info read(QIODevice* device)
{
    Info info;
    if (!device)
        return info;
    const qint64 at = device->pos();
    const QByteArray head = device->peek(kHeadBytes);
    png::Header pngHeader;
    const bool isPng = png::readHeader(head, &pngHeader);
    {
        QImageReader reader(device);
        info.size = reader.size();
        if (reader.supportsOption(QImageIOHandler::ImageFormat))
            info.decodedAs = reader.imageFormat();
    }
    if (!device->isSequential())
        device->seek(at);
    if (isPng) {
        info.size = pngHeader.size;
        info.dotsPerMeterX = pngHeader.dotsPerMeterX;
        info.dotsPerMeterY = pngHeader.dotsPerMeterY;
    } else {
        jfifResolution(head, &info);
        bmpResolution(head, &info);
    }
    if (!info.size.isValid())
        info.size = QSize();
    if (info.valid())
        info.fewestBytes = fewestBytes(head, isPng, info.size);
    return info;
}

Info readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(&file);
}

Info readBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

} // namespace imageheader
