#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <random>
#include <vector>

#include <zlib.h>

#include "model/deflatepiece.h"
#include "model/imaging.h"
#include "model/pngcodec.h"
#include "model/pngdecoder.h"

namespace {

constexpr qint64 kNoLimit = qint64(1) << 40;

// A PNG made here with zlib, independent of our writer, each row given the
// filter the rule chooses, so that every filter type is met.
struct Made {
    int width = 1, height = 1;
    int colour = 2;                      // 0 grey, 2 RGB, 6 RGBA; others for refusals
    int depth = 8;
    int interlace = 0;
    int (*filter)(int y) = [](int y) { return y % 5; };
    int idatPieces = 1;                  // how many IDAT chunks the stream is cut into
    QByteArray extra;                    // chunks put before the pixels
};

void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    putU32(out, quint32(data.size()));
    out.append(type, 4);
    out.append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    putU32(out, quint32(crc));
}

QByteArray chunkBytes(const char* type, const QByteArray& data)
{
    QByteArray out;
    chunk(out, type, data);
    return out;
}

uchar paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Pixels with smooth runs and noise, so the filters have something to do.
std::vector<uchar> pixels(const Made& m)
{
    const int channels = m.colour == 0 ? 1 : m.colour == 2 ? 3 : 4;
    std::vector<uchar> out(size_t(m.width) * m.height * channels);
    std::mt19937 random(m.width * 31 + m.height);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uchar((i / 7 % 200) + (random() % 9));
    return out;
}

QByteArray makePng(const Made& m)
{
    const int channels = m.colour == 0 ? 1 : m.colour == 2 ? 3 : 4;
    const std::vector<uchar> px = pixels(m);
    const size_t row = size_t(m.width) * channels;
    std::vector<uchar> raw;
    for (int y = 0; y < m.height; ++y) {
        const int f = m.filter(y);
        raw.push_back(uchar(f));
        const uchar* cur = px.data() + row * size_t(y);
        const uchar* up = y > 0 ? cur - row : nullptr;
        for (size_t i = 0; i < row; ++i) {
            const int a = i >= size_t(channels) ? cur[i - channels] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= size_t(channels) ? up[i - channels] : 0;
            const int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paeth(a, b, c) : 0;
            raw.push_back(uchar(cur[i] - pred));
        }
    }
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray z(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, raw.data(), uLong(raw.size()), 6);
    z.resize(qsizetype(size));

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    putU32(ihdr, quint32(m.width));
    putU32(ihdr, quint32(m.height));
    ihdr.append(char(m.depth)).append(char(m.colour)).append('\0').append('\0').append(char(m.interlace));
    chunk(out, "IHDR", ihdr);
    out.append(m.extra);
    const qsizetype piece = (z.size() + m.idatPieces - 1) / m.idatPieces;
    for (qsizetype at = 0; at < z.size(); at += piece)
        chunk(out, "IDAT", z.mid(at, piece));
    chunk(out, "IEND", {});
    return out;
}

QImage qtDecode(const QByteArray& bytes) { return QImage::fromData(bytes, "png"); }

// Same format, size, resolution, colour space and pixels as Qt's reader gives.
void expectAsQt(const QByteArray& bytes, const char* what, int workers = 1)
{
    QImage ours;
    ASSERT_EQ(png::decode(bytes, &ours, kNoLimit, workers), png::Decoded::Done) << what;
    const QImage qt = qtDecode(bytes);
    ASSERT_FALSE(qt.isNull()) << what;
    EXPECT_EQ(ours.format(), qt.format()) << what;
    EXPECT_EQ(ours.size(), qt.size()) << what;
    EXPECT_EQ(ours.dotsPerMeterX(), qt.dotsPerMeterX()) << what;
    EXPECT_EQ(ours.colorSpace(), qt.colorSpace()) << what;
    EXPECT_TRUE(ours == qt) << what << ": pixels differ";
}

TEST(PngDecoder, EqualsQtOnEveryFilterColourAndSize)
{
    struct Case { const char* what; int w, h, colour; int (*filter)(int); int pieces; };
    const Case cases[] = {
        {"1x1 grey", 1, 1, 0, [](int) { return 0; }, 1},
        {"1x1 RGBA, paeth", 1, 1, 6, [](int) { return 4; }, 1},
        {"odd RGB, every filter", 17, 23, 2, [](int y) { return y % 5; }, 1},
        {"odd RGBA, every filter", 31, 11, 6, [](int y) { return (y * 3) % 5; }, 3},
        {"odd grey, every filter", 13, 10, 0, [](int y) { return y % 5; }, 2},
        {"RGB, none", 9, 4, 2, [](int) { return 0; }, 1},
        {"RGB, sub", 9, 4, 2, [](int) { return 1; }, 1},
        {"RGB, up", 9, 4, 2, [](int) { return 2; }, 1},
        {"RGB, average", 9, 4, 2, [](int) { return 3; }, 1},
        {"RGBA, paeth, many chunks", 9, 40, 6, [](int) { return 4; }, 17},
        {"16 k wide RGBA", 16385, 3, 6, [](int y) { return y % 5; }, 4},
        {"16 k wide grey", 16383, 5, 0, [](int y) { return 4 - y; }, 1},
    };
    for (const Case& c : cases) {
        Made m;
        m.width = c.w, m.height = c.h, m.colour = c.colour, m.filter = c.filter, m.idatPieces = c.pieces;
        expectAsQt(makePng(m), c.what);
    }
}

TEST(PngDecoder, KeepsResolutionAndSrgbAsQtDoes)
{
    Made m;
    m.width = 5, m.height = 3;
    QByteArray phys;
    putU32(phys, 11811);
    putU32(phys, 11811);
    phys.append('\1');
    m.extra = chunkBytes("pHYs", phys) + chunkBytes("sRGB", QByteArray(1, '\0')) + chunkBytes("tIME", QByteArray(7, '\1'));
    const QByteArray bytes = makePng(m);
    expectAsQt(bytes, "pHYs and sRGB");
    QImage ours;
    png::decode(bytes, &ours, kNoLimit);
    EXPECT_EQ(ours.dotsPerMeterX(), 11811);
    EXPECT_EQ(ours.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

// Big pictures are undone in bands side by side; a band can only start at a
// row that does not look at the row above.
TEST(PngDecoder, BandsOnSeveralThreadsEqualOneThread)
{
    // Over 16 MB of filtered rows: four bands (4 MB at least each).
    Made m;
    m.width = 2400, m.height = 2500, m.colour = 2;
    m.filter = [](int y) { return y % 97 < 60 ? 1 : 2 + y % 3; };
    const QByteArray bytes = makePng(m);
    expectAsQt(bytes, "mixed filters, four threads", 4);
    m.colour = 6;
    m.width = 2000, m.height = 2100;
    m.filter = [](int) { return 1; };
    expectAsQt(makePng(m), "sub throughout, four threads", 4);
}

TEST(PngDecoder, LeavesOtherKindsToQt)
{
    struct Case { const char* what; int colour, depth, interlace; QByteArray extra; };
    const Case cases[] = {
        {"16-bit", 2, 16, 0, {}},
        {"palette", 3, 8, 0, chunkBytes("PLTE", QByteArray(3 * 256, '\x40'))},
        {"grey with alpha", 4, 8, 0, {}},
        {"interlaced", 2, 8, 1, {}},
        {"transparency colour", 2, 8, 0, chunkBytes("tRNS", QByteArray(6, '\0'))},
        {"gamma", 2, 8, 0, chunkBytes("gAMA", QByteArray("\0\0\xb1\x8f", 4))},
        {"text", 2, 8, 0, chunkBytes("tEXt", QByteArray("Title\0x", 7))},
        // Found by fuzzing:
        {"a chunk type not all letters", 2, 8, 0, chunkBytes("2HYs", QByteArray(9, '\1'))},
        {"an unknown sRGB rendering intent", 2, 8, 0, chunkBytes("sRGB", QByteArray(1, '\xfa'))},
        {"a resolution past 2^31", 2, 8, 0, chunkBytes("pHYs", QByteArray("\0\0\x2e\x23\xff\xff\x2e\x23\1", 9))},
    };
    for (const Case& c : cases) {
        Made m;
        m.width = 6, m.height = 4, m.colour = c.colour, m.depth = c.depth, m.interlace = c.interlace;
        m.filter = [](int) { return 0; };
        m.extra = c.extra;
        // The 16-bit and interlaced streams are not what the header says; Qt refuses
        // those as before, which is all that matters here.
        const QByteArray bytes = makePng(m);
        QImage ours;
        EXPECT_EQ(png::decode(bytes, &ours, kNoLimit), png::Decoded::NotMine) << c.what;
        const QImage qt = qtDecode(bytes);
        const QImage through = img::decodeBytes(bytes);
        EXPECT_EQ(through.isNull(), qt.isNull()) << c.what;
        if (!qt.isNull()) {
            // Pictures in memory carry no colour space: compare the pixels.
            QImage expected = qt.convertToFormat(QImage::Format_ARGB32);
            expected.setColorSpace(QColorSpace());
            EXPECT_TRUE(through == expected) << c.what;
        }
    }
}

TEST(PngDecoder, DamagedPicturesAreRefusedAsBefore)
{
    Made m;
    m.width = 40, m.height = 30, m.colour = 6;
    const QByteArray good = makePng(m);
    const qsizetype idat = good.indexOf("IDAT");
    const qsizetype iend = good.indexOf("IEND");
    const quint32 idatLength = qFromBigEndian<quint32>(good.constData() + idat - 4);
    auto flip = [&](qsizetype at) { QByteArray b = good; b[at] = char(b[at] ^ 0x5A); return b; };

    // The Adler sum is the stream's last four bytes; its chunk's CRC made anew so only the sum is wrong.
    QByteArray badAdler = good.left(idat + 4 + qsizetype(idatLength));
    badAdler[badAdler.size() - 1] = char(badAdler.back() ^ 1);
    QByteArray rest;
    chunk(rest, "IDAT", badAdler.mid(idat + 4));
    badAdler = good.left(idat - 4) + rest + good.mid(iend - 4);

    // Filter type 5 does not exist; the maker predicts with it as with none.
    Made bad = m;
    bad.filter = [](int y) { return y == 7 ? 5 : 1; };
    const QByteArray badFilter = makePng(bad);

    struct Case { const char* what; QByteArray bytes; };
    const Case cases[] = {
        {"bad CRC in the pixels", flip(idat + 20)},
        {"bad CRC in the header", flip(20)},
        {"bad Adler sum", badAdler},
        {"cut in the pixels", good.left(idat + 30)},
        {"cut before the end chunk", good.left(iend - 4)},
        {"unknown filter type", badFilter},
        {"no pixels", good.left(idat - 4) + chunkBytes("IEND", {})},
    };
    for (const Case& c : cases) {
        QImage ours;
        EXPECT_EQ(png::decode(c.bytes, &ours, kNoLimit), png::Decoded::NotMine) << c.what;
        EXPECT_TRUE(ours.isNull()) << c.what;
        EXPECT_EQ(img::decodeBytes(c.bytes).isNull(), qtDecode(c.bytes).isNull()) << c.what;
    }
    EXPECT_TRUE(img::decodeBytes(badAdler).isNull());
    EXPECT_TRUE(img::decodeBytes(flip(idat + 20)).isNull());
}

TEST(PngDecoder, ChecksTheBudgetFromTheHeaderBeforeDecoding)
{
    // A 60000 x 60000 picture in a few hundred bytes: refused from its
    // header without the 14 GB it claims ever being asked for (by our
    // reader for memory; before it, by the rule every decoder shares, as a
    // file far too short for its claim).
    Made m;
    m.width = 4, m.height = 4;
    QByteArray bytes = makePng(m);
    QByteArray ihdr;
    putU32(ihdr, 60000);
    putU32(ihdr, 60000);
    ihdr.append(char(8)).append(char(2)).append('\0').append('\0').append('\0');
    bytes = bytes.left(8) + chunkBytes("IHDR", ihdr) + bytes.mid(8 + 25);
    QImage ours;
    EXPECT_EQ(png::decode(bytes, &ours, qint64(1) << 30), png::Decoded::NoMemory);
    img::DecodeReport report;
    EXPECT_TRUE(img::decodeBytes(bytes, &report).isNull());
    EXPECT_TRUE(report.overBudget || report.tooShort);
    EXPECT_EQ(report.claimed, QSize(60000, 60000));
}

// ---------------------------------------------------------------- writing

QImage photoLike(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    std::mt19937 random(w + h);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba((x / 3 + int(random() % 5)) & 255, (y + int(random() % 3)) & 255, (x * y / 50) & 255,
                           alpha ? (x + y) & 255 : 255);
    }
    return image;
}

QByteArray writtenInBands(const QImage& image, int band, bool alpha)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png::Writer writer(&buffer);
    EXPECT_TRUE(writer.begin(image.width(), image.height(), alpha, 0, 0));
    for (int y = 0; y < image.height(); y += band)
        EXPECT_TRUE(writer.write(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.bytesPerLine(),
                                 std::min(band, image.height() - y)));
    EXPECT_TRUE(writer.finish());
    return bytes;
}

// Pillow (libpng-independent zlib reading) must read what we write: the
// joined pieces are one valid zlib stream, CRCs and the Adler sum right.
TEST(PngWriter, FilesAreReadByPillowAndByUs)
{
    QTemporaryDir dir;
    struct Case { const char* name; QImage image; QByteArray bytes; };
    const QImage rgb = photoLike(1001, 97, false), rgba = photoLike(5003, 17, true), tiny = photoLike(1, 1, false);
    const Case cases[] = {
        {"rgb.png", rgb, png::encode(rgb)},
        {"rgba.png", rgba, png::encode(rgba)},
        {"tiny.png", tiny, png::encode(tiny)},
        {"bands.png", rgb, writtenInBands(rgb, 10, false)},
        {"bands-alpha.png", rgba, writtenInBands(rgba, 5, true)},
        {"flat.png", QImage(3000, 40, QImage::Format_ARGB32), {}},
    };
    QStringList names;
    for (const Case& c : cases) {
        QImage image = c.image;
        if (!c.bytes.size())
            image.fill(0xFF336699u);
        const QByteArray bytes = c.bytes.size() ? c.bytes : png::encode(image);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        QImage ours;
        ASSERT_EQ(png::decode(bytes, &ours, kNoLimit), png::Decoded::Done) << c.name;
        EXPECT_TRUE(ours.convertToFormat(QImage::Format_ARGB32) == image.convertToFormat(QImage::Format_ARGB32)) << c.name;
        EXPECT_TRUE(qtDecode(bytes).convertToFormat(QImage::Format_ARGB32) == image.convertToFormat(QImage::Format_ARGB32))
            << c.name;
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Pillow's own sum of the pixels, compared with ours; alpha counts
        // when the file has it (opaque pictures are written as RGB).
        const bool alpha = ours.format() == QImage::Format_ARGB32;
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                sum += qRed(p) + qGreen(p) * 3 + qBlue(p) * 5 + (alpha ? qAlpha(p) * 7 : 0);
            }
        QProcess python;
        // Debian's python3-pil, whatever python3 comes first on the path.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load()\n"
                                     "w = (1, 3, 5, 7)[:len(im.getbands())]\n"
                                     "print(im.size[0], im.size[1], sum(sum(c * k for c, k in zip(p, w)) for p in im.getdata()))"),
                      file.fileName()});
        ASSERT_TRUE(python.waitForFinished(60000)) << c.name;
        const QByteArray said = python.readAllStandardOutput().trimmed();
        EXPECT_EQ(python.exitCode(), 0) << c.name << python.readAllStandardError().toStdString();
        EXPECT_EQ(said, QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + ' ' + QByteArray::number(sum))
            << c.name;
    }
}

// Whatever libdeflate makes of a piece — one dynamic block, a stored one, a
// fixed-code one, several — the pieces join into one stream zlib inflates.
TEST(DeflatePiece, PiecesOfEveryKindJoinIntoOneStream)
{
    std::mt19937 random(7);
    std::vector<uchar> data;
    auto add = [&](size_t n, int kind) {
        for (size_t i = 0; i < n; ++i)
            data.push_back(kind == 0 ? uchar(random()) : kind == 1 ? uchar(i % 3) : uchar("text, "[i % 6] + random() % 2));
    };
    add(20000, 0);      // incompressible: stored
    add(5, 2);          // tiny: fixed codes
    add(70000, 1);      // long runs: few symbols
    add(33333, 2);      // text-like
    add(1, 0);
    for (int level : {1, 2, 6}) {
        QByteArray stream;
        size_t at = 0;
        for (size_t size : {size_t(20000), size_t(5), size_t(70000), size_t(33333), size_t(1)}) {
            ASSERT_TRUE(deflatepiece::append(data.data() + at, size, level, &stream));
            at += size;
        }
        stream.append(deflatepiece::kLastBlock, sizeof deflatepiece::kLastBlock);
        std::vector<uchar> back(data.size() + 1);
        z_stream z{};
        ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
        z.next_in = reinterpret_cast<Bytef*>(stream.data());
        z.avail_in = uInt(stream.size());
        z.next_out = back.data();
        z.avail_out = uInt(back.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "level " << level;
        EXPECT_EQ(z.total_out, data.size());
        EXPECT_EQ(z.avail_in, 0u);
        inflateEnd(&z);
        back.resize(data.size());
        EXPECT_TRUE(back == data) << "level " << level;
    }
}

} // namespace
