// Animated GIF and WebP of the viewpoint frames, read back by other decoders.
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <webp/demux.h>

#include "colour/profile.h"
#include "frames/animexport.h"
#include "tests/cli/cli_runner.h"

namespace {

// Holds what readWebP decoded. frames stays 0 and loopCount stays −1 when the file cannot be
// opened or decoded.
struct WebPAnimation {
    int frames = 0;
    QSize size;
    int loopCount = -1;
    QByteArray profile;   // the ICCP chunk
    std::vector<QImage> pictures;
};

// Decoded by libwebp's own demuxer, independent of the writer's code.
WebPAnimation readWebP(const QString& path)
{
    QFile f(path);
    WebPAnimation out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = f.readAll();
    // The data points into `bytes`, which outlives the decoder within this function.
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return out;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    out.size = QSize(int(info.canvas_width), int(info.canvas_height));
    out.loopCount = int(info.loop_count);
    WebPChunkIterator chunk;
    // Index 1 asks for the first ICCP chunk; the iterator is released only when a chunk was found.
    if (WebPDemuxGetChunk(WebPAnimDecoderGetDemuxer(decoder), "ICCP", 1, &chunk)) {
        out.profile = QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* rgba = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
            break;
        // copy() is needed because the RGBA buffer belongs to the decoder: the next call reuses it
        // and WebPAnimDecoderDelete frees it.
        out.pictures.push_back(QImage(rgba, out.size.width(), out.size.height(), QImage::Format_RGBA8888).copy());
        ++out.frames;
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

QImage solid(QRgb colour, QSize size = {60, 90})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Compares red, green and blue within the tolerance per channel; alpha is ignored.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct AnimTest : ::testing::Test {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Four single-colour 60 × 90 frames, referred to by index 0 to 3.
    const std::vector<QImage> colours{solid(0xFFD02020), solid(0xFF20A040), solid(0xFF2040D0), solid(0xFFE0C040)};
};

TEST_F(AnimTest, PlayOrderBouncesWithoutRepeatingTheEnds)
{
    EXPECT_EQ(anim::playOrder(4, false), (std::vector<int>{0, 1, 2, 3}));
    // Bouncing comes back down without repeating the last or first frame, so 4 frames play 6
    // times. With 2 frames there is nothing in between to come back through.
    EXPECT_EQ(anim::playOrder(4, true), (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(anim::playOrder(2, true), (std::vector<int>{0, 1}));
}

TEST_F(AnimTest, GifAndWebPHoldTheFramesInPlayingOrder)
{
    anim::Options options;
    options.bounce = true;
    options.delayMs = 70;
    // The same order that playOrder(4, true) gives.
    const std::vector<int> order{0, 1, 2, 3, 2, 1};

    ASSERT_TRUE(anim::writeAnimation(colours, path("a.gif"), options).ok);
    QImageReader gif(path("a.gif"));
    ASSERT_EQ(gif.imageCount(), 6);
    EXPECT_EQ(gif.loopCount(), -1);   // for ever
    for (int k : order) {
        const QImage frame = gif.read();
        ASSERT_FALSE(frame.isNull());
        // A single colour is its own palette: exact.
        EXPECT_EQ(frame.pixel(30, 45) | 0xFF000000u, colours[size_t(k)].pixel(0, 0));
        EXPECT_EQ(gif.nextImageDelay(), 70);
    }

    // The upper-case extension is still expected to produce WebP.
    const anim::Result webpResult = anim::writeAnimation(colours, path("a.WebP"), options);
    ASSERT_TRUE(webpResult.ok) << webpResult.message.toStdString();
    EXPECT_EQ(webpResult.frames, 6);
    const WebPAnimation webp = readWebP(path("a.WebP"));
    ASSERT_EQ(webp.frames, 6);
    EXPECT_EQ(webp.size, QSize(60, 90));
    // libwebp reports 0 for an animation that loops for ever, where QImageReader above reports −1.
    EXPECT_EQ(webp.loopCount, 0);
    EXPECT_EQ(webp.profile, colour::Profile::srgb().bytes()) << "the frames say they are sRGB";
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_TRUE(near(webp.pictures[i].pixel(30, 45), colours[size_t(order[i])].pixel(0, 0), 12)) << i;
}

TEST_F(AnimTest, WidthScalesAndFailuresLeaveTheOldFile)
{
    anim::Options options;
    options.width = 30;
    const anim::Result small = anim::writeAnimation(colours, path("s.gif"), options);
    ASSERT_TRUE(small.ok);
    // The height keeps the 60 × 90 aspect: 90 × 30 / 60 = 45.
    EXPECT_EQ(small.size, QSize(30, 45));
    EXPECT_EQ(QImageReader(path("s.gif")).size(), QSize(30, 45));

    // Snapshots the written GIF's bytes, to show that the failing writes below leave it unchanged.
    const QByteArray before = [&] {
        QFile f(path("s.gif"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    std::vector<QImage> withHole = colours;
    withHole[2] = QImage();
    // Four failing writes: a null frame, no frames at all, an unsupported extension, and a
    // directory that does not exist. Each must fail and give a message.
    for (const anim::Result& r : {anim::writeAnimation(withHole, path("s.gif"), {}),
                                  anim::writeAnimation({}, path("s.gif"), {}),
                                  anim::writeAnimation(colours, path("s.png"), {}),
                                  anim::writeAnimation(colours, path("missing/s.gif"), {})}) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
    }
    QFile f(path("s.gif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The failed write to a new path leaves no file behind.
    EXPECT_FALSE(QFile::exists(path("s.png")));
}

TEST_F(AnimTest, CommandLineWritesTheViewpoints)
{
    const QString demo = path("demo.vmx");
    ASSERT_EQ(runCli({"demo", demo}).exitCode, 0);
    // Five viewpoints bounced play 0 1 2 3 4 3 2 1, which is eight frames.
    CliResult run = runCli({"animate", demo, path("d.gif"), "--count", "5", "--bounce", "--delay", "50"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.json().value("frames").toInt(), 8);
    QImageReader gif(path("d.gif"));
    EXPECT_EQ(gif.imageCount(), 8);
    // The first and last viewpoints differ (the layers have depth); the bounce comes back.
    QImage frames[8];
    for (QImage& frame : frames)
        frame = gif.read().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(frames[0], frames[4]);
    // Positions 3 and 5 both show viewpoint 3.
    EXPECT_EQ(frames[3], frames[5]);

    run = runCli({"animate", demo, path("d.webp"), "--count", "4", "--width", "200"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const WebPAnimation webp = readWebP(path("d.webp"));
    EXPECT_EQ(webp.frames, 4);
    // The height follows the frames' 2 : 3 aspect.
    EXPECT_EQ(webp.size, QSize(200, 300));

    // Usage errors exit with 2 and print nothing. The cases are an unsupported extension, a count
    // of 1, and a delay that is not a number.
    for (const QStringList& bad : {QStringList{"animate", demo, path("x.png")},
                                   QStringList{"animate", demo, path("x.gif"), "--count", "1"},
                                   QStringList{"animate", demo, path("x.gif"), "--delay", "abc"}}) {
        const CliResult r = runCli(bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // A project that cannot be read exits with 1 instead.
    const CliResult missing = runCli({"animate", path("none.vmx"), path("x.gif")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
}

} // namespace
