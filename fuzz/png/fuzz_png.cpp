// Feeds arbitrary bytes to our PNG reader and holds it to Qt's: whatever it
// decodes, Qt's reader must decode to the same picture (format, size,
// pixels); whatever it declines, Qt decides as before.

#include <QGuiApplication>
#include <QImage>

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

#include <zlib.h>

#include "model/pngdecoder.h"

namespace {

// Mutations nearly always break a CRC, and a PNG with a bad CRC is refused
// before its pixels are looked at; a copy with every CRC made right again
// lets the mutations reach the stream and the filters.
QByteArray withCrcsMended(QByteArray bytes)
{
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint32(bytes.size() - at - 12))
            break;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + at + 4), uInt(length + 4));
        qToBigEndian(quint32(crc), bytes.data() + at + 8 + length);
        at += 12 + qsizetype(length);
    }
    return bytes;
}

void check(const QByteArray& bytes)
{
    QImage ours;
    // 64 MB of pixels: room for wide or tall pictures, not for the sanitizer to run out.
    if (png::decode(bytes, &ours, qint64(64) << 20, 2) != png::Decoded::Done)
        return;
    const QImage qt = QImage::fromData(bytes, "png");
    if (qt.isNull() || qt.format() != ours.format() || !(qt == ours))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_png";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(bytes);
    check(withCrcsMended(bytes));
    return 0;
}
