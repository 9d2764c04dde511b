/*
 * Writes frames as a looping animated GIF or WebP. writeAnimation checks the path's ending and the
 * frames, picks the output size from the first frame and the requested width, builds the play
 * order, and writes through an AtomicFile that is committed only after the encoder succeeds and is
 * cancelled otherwise. Pictures makes each scaled RGB32 frame on demand. writeGif quantizes each
 * distinct frame at most once and frees it after its last showing. writeWebP hands timestamped
 * frames to the animation encoder and tags the result as sRGB. A std::bad_alloc thrown inside the
 * try becomes the no-memory message.
 */
#include "frames/animexport.h"

#include "model/atomicfile.h"

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <new>

#include "colour/profile.h"
#include "frames/framesynth.h"
#include "frames/gifquant.h"
#include "model/vemodoc.h"

namespace anim {

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// The frames at the size to write, made one at a time so that a long
// animation at a large width never holds every scaled frame at once.
struct Pictures {
    const std::vector<QImage>& frames;
    QSize size;
    int count() const { return int(frames.size()); }
    // Frames are scaled only when their size differs from the target. RGB32 makes every pixel
    // opaque. A null result from scaling or conversion is taken as lack of memory and thrown, to
    // be caught in writeAnimation.
    QImage at(int k) const
    {
        const QImage& f = frames[size_t(k)];
        const QImage scaled = f.size() == size ? f : f.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage out = scaled.convertToFormat(QImage::Format_RGB32);
        if (out.isNull())
            throw std::bad_alloc();
        return out;
    }
};

// giflib's output callback: hands the bytes to the AtomicFile given as user data to EGifOpen and
// returns the count that write reports.
int gifWrite(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* file = static_cast<AtomicFile*>(gif->UserData);
    return int(file->write(reinterpret_cast<const char*>(bytes), length));
}

bool writeGif(const Pictures& pictures, const std::vector<int>& order, int delayMs, AtomicFile& file)
{
    const int w = pictures.size.width(), h = pictures.size.height();
    int error = 0;
    GifFileType* gif = EGifOpen(&file, gifWrite, &error);
    if (!gif)
        return false;
    // Closes the GIF on every early return; it is cleared before the final close so that close
    // happens once and its result can be checked.
    struct Closer {
        GifFileType* gif;
        ~Closer()
        {
            int e = 0;
            if (gif)
                EGifCloseFile(gif, &e);
        }
    } closer{gif};
    // true selects GIF89, the version whose extension blocks follow.
    EGifSetGifVersion(gif, true);
    // 8 bits of colour resolution, background 0 and no global colour map: every frame brings a
    // local map of its own.
    if (EGifPutScreenDesc(gif, w, h, 8, 0, nullptr) == GIF_ERROR)
        return false;
    // Loop for ever.
    static const GifByteType netscape[] = "NETSCAPE2.0";
    // The Netscape looping sub-block: id 1, then a 16-bit little-endian repeat count of 0, meaning
    // without end. The 11-byte write above leaves out the string's terminating zero.
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
        || EGifPutExtensionBlock(gif, 11, netscape) == GIF_ERROR || EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR
        || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return false;

    // Each picture is quantised once, however often the order shows it;
    // kept only while the order still needs it again.
    std::vector<int> lastUse(size_t(pictures.count()), -1);
    // Records each picture's last position in the order. Example: bounce with n = 3 gives 0 1 2 1,
    // so lastUse is {0, 3, 2} and picture 1 is quantised at step 1 and kept until step 3.
    for (size_t i = 0; i < order.size(); ++i)
        lastUse[size_t(order[i])] = int(i);
    std::vector<std::unique_ptr<Indexed>> indexed(size_t(pictures.count()));
    for (size_t i = 0; i < order.size(); ++i) {
        const int k = order[i];
        auto& ix = indexed[size_t(k)];
        if (!ix)
            ix = std::make_unique<Indexed>(quantize(pictures.at(k)));
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        // GIF delays are in hundredths of a second, rounded to nearest: 100 ms gives 10, 15 ms
        // gives 2.
        gcb.DelayTime = (delayMs + 5) / 10;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        const size_t extLength = EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extLength), ext) == GIF_ERROR)
            return false;
        // A colour table holds a power of two colours.
        int tableSize = 2;
        // Example: a 5-colour palette gets an 8-entry table whose last 3 entries stay black; even
        // a 1-colour palette gets 2 entries.
        while (tableSize < int(ix->palette.size()))
            tableSize *= 2;
        std::vector<GifColorType> colours(size_t(tableSize), GifColorType{0, 0, 0});
        for (size_t i = 0; i < ix->palette.size(); ++i)
            colours[i] = GifColorType{GifByteType(qRed(ix->palette[i])), GifByteType(qGreen(ix->palette[i])),
                                      GifByteType(qBlue(ix->palette[i]))};
        ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
        if (!map)
            return false;
        // Each frame covers the whole screen from 0,0 and is not interlaced.
        const int put = EGifPutImageDesc(gif, 0, 0, w, h, false, map);
        GifFreeMapObject(map);
        if (put == GIF_ERROR)
            return false;
        // Rows are taken w bytes apart, so the quantised pixels must be packed w × h with no
        // padding.
        for (int y = 0; y < h; ++y)
            if (EGifPutLine(gif, ix->pixels.data() + size_t(y) * size_t(w), w) == GIF_ERROR)
                return false;
        // Frees the quantised picture after its last showing, keeping memory to the pictures still
        // needed.
        if (lastUse[size_t(k)] == int(i))
            ix.reset();
    }
    closer.gif = nullptr;
    return EGifCloseFile(gif, &error) != GIF_ERROR;
}

bool writeWebP(const Pictures& pictures, const std::vector<int>& order, int delayMs, AtomicFile& file)
{
    const int w = pictures.size.width(), h = pictures.size.height();
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return false;
    // A loop count of 0 repeats without end.
    options.anim_params.loop_count = 0;
    std::unique_ptr<WebPAnimEncoder, void (*)(WebPAnimEncoder*)> encoder(WebPAnimEncoderNew(w, h, &options),
                                                                          WebPAnimEncoderDelete);
    WebPConfig config;
    if (!encoder || !WebPConfigInit(&config))
        return false;
    // Lossy encoding at quality 85.
    config.quality = 85;
    // Milliseconds: frame k starts at k × delayMs in the order.
    int timestamp = 0;
    for (int k : order) {
        const QImage rgba = pictures.at(k).convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull())
            return false;
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            return false;
        // use_argb makes the importer fill the ARGB planes rather than YUV ones.
        picture.use_argb = 1;
        picture.width = w;
        picture.height = h;
        const bool added = WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine()))
                        && WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config);
        // Freed whether or not the import and add succeeded, so no picture leaks on failure.
        WebPPictureFree(&picture);
        if (!added)
            return false;
        timestamp += delayMs;
    }
    // The closing null frame at the final timestamp gives the last frame its full duration.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr))
        return false;
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder.get(), &data))
        return false;
    // The frames say they are sRGB: the profile goes in an ICCP chunk.
    WebPData tagged;
    WebPDataInit(&tagged);
    // The 1 asks the mux to copy data, which lets data be cleared below while the mux is still in
    // use.
    WebPMux* mux = WebPMuxCreate(&data, 1);
    const QByteArray& srgb = colour::Profile::srgb().bytes();
    const WebPData icc{reinterpret_cast<const uint8_t*>(srgb.constData()), size_t(srgb.size())};
    const bool assembled = mux && WebPMuxSetChunk(mux, "ICCP", &icc, 1) == WEBP_MUX_OK
                        && WebPMuxAssemble(mux, &tagged) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    WebPDataClear(&data);
    // A short write counts as failure; both buffers are cleared on every path through here.
    const bool written = assembled
                      && file.write(reinterpret_cast<const char*>(tagged.bytes), qint64(tagged.size)) == qint64(tagged.size);
    WebPDataClear(&tagged);
    return written;
}

} // namespace

Format formatForPath(const QString& path)
{
    const QString lower = path.toLower();
    // Case-insensitive: "x.GIF" is a GIF.
    if (lower.endsWith(QLatin1String(".gif")))
        return Format::Gif;
    if (lower.endsWith(QLatin1String(".webp")))
        return Format::WebP;
    return Format::Unknown;
}

// Example: n = 4 with bounce gives 0 1 2 3 2 1; n = 1 gives just 0, because the second loop starts
// at −1; n = 0 gives nothing.
std::vector<int> playOrder(int n, bool bounce)
{
    std::vector<int> order;
    for (int k = 0; k < n; ++k)
        order.push_back(k);
    if (bounce)
        for (int k = n - 2; k >= 1; --k)
            order.push_back(k);
    return order;
}

Result writeAnimation(const std::vector<QImage>& frames, const QString& path, const Options& options)
{
    Result result;
    const Format format = formatForPath(path);
    if (format == Format::Unknown) {
        result.message = text(kUnknownFormat);
        return result;
    }
    if (frames.empty() || std::any_of(frames.begin(), frames.end(), [](const QImage& f) { return f.isNull(); })) {
        result.message = text(kNoFrames);
        return result;
    }
    try {
        // Every frame at the first one's size (the frames of one project
        // share theirs), scaled only for the requested width.
        const QSize source = frames.front().size();
        QSize size = source;
        // Example: 600 × 400 frames at width 300 become 300 × 200; the height is at least 1. Null
        // frames were refused above, so the source width is never 0.
        if (options.width > 0 && options.width != source.width())
            size = QSize(options.width, qMax(1, int(qint64(source.height()) * options.width / source.width())));
        // 65535 is the limit of GIF's 16-bit sizes, and WebP has its own; both are reported as a
        // write failure.
        if (size.width() > 65535 || size.height() > 65535
            || (format == Format::WebP && qMax(size.width(), size.height()) > WEBP_MAX_DIMENSION)) {
            result.message = text(kWriteFailed);
            return result;
        }
        const Pictures pictures{frames, size};

        const std::vector<int> order = playOrder(pictures.count(), options.bounce);
        // The delay is held between 10 ms and kMaxDelayMs; 10 ms becomes 1 hundredth in a GIF.
        const int delay = qBound(10, options.delayMs, kMaxDelayMs);
        AtomicFile file(path);
        // Short-circuits, so commit runs only after a successful encode; cancelWriting drops the
        // partial output and leaves any earlier file untouched.
        const bool ok = file.open(QIODevice::WriteOnly)
                     && (format == Format::Gif ? writeGif(pictures, order, delay, file)
                                               : writeWebP(pictures, order, delay, file))
                     && file.commit();
        if (!ok) {
            file.cancelWriting();
            result.message = text(kWriteFailed);
            return result;
        }
        result.ok = true;
        result.frames = int(order.size());
        result.size = size;
    } catch (const std::bad_alloc&) {
        // Clears any fields set before the throw, so a failed Result reports only the message.
        result = Result{};
        result.message = text(kNoMemory);
    }
    return result;
}

bool viewpointFrames(const CVemoDoc& doc, int count, std::vector<QImage>* out)
{
    // Resets out to count null pictures, or to none when count is negative.
    out->assign(size_t(qMax(count, 0)), QImage());
    frames::FrameJob job;
    job.frameCount = count;
    job.firstLayer = doc.firstLayer;
    job.canvasWidth = doc.canvasWidth;
    job.canvasHeight = doc.canvasHeight;
    job.frames = out;
    // 0 means no frame bitmap could be made; a null entry left afterwards means a frame's copy
    // failed, which also returns false.
    if (frames::ComputeFrames(job) == 0)
        return false;
    return std::none_of(out->begin(), out->end(), [](const QImage& f) { return f.isNull(); });
}

} // namespace anim
