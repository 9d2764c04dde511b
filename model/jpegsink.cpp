
/*
 * Writes rows of ARGB pixels to a baseline JPEG through libjpeg, as RGB with an sRGB profile or as
 * the press's CMYK with the press profile. The file is an AtomicFile, committed only once finish
 * succeeds. Calls must come in order: begin once, write for the rows from top to bottom, then
 * finish after exactly height rows. A fatal libjpeg error longjmps back into whichever of the
 * three calls armed the jump, and that call returns false. Short writes to the file are only
 * flagged in Destination and are checked after each call.
 */
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "colour/inktable.h"
#include "model/rowsink.h"
#include "model/atomicfile.h"

namespace lenticular {

namespace {

constexpr int kQuality = 100;
// Checked in begin so that an oversize picture gets its own message instead of a libjpeg error.
constexpr int kMaxSide = 65500;   // JPEG_MAX_DIMENSION
// Size of the compressed-output buffer (65536 bytes); emptyOutput writes all of it each time it
// fills.
constexpr size_t kOutBytes = 1 << 16;

// libjpeg reports fatal errors by calling error_exit, which must not
// return; it jumps back into the sink's call that was running.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

// The cast works because base is ErrorManager's first member and info->err points at it. The
// message is formatted into text before the jump so that failedJpeg can still read it afterwards.
void errorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->text);
    std::longjmp(errors->jump, 1);
}

// Warnings and trace messages are dropped, not printed.
void quietMessage(j_common_ptr) {}

// Compressed bytes go through the save file.
struct Destination {
    // Must stay the first member: the callbacks cast info->dest back to Destination.
    jpeg_destination_mgr base;
    AtomicFile* file;
    std::vector<JOCTET> buffer;
    // Set by a short write. libjpeg is not told, so compression carries on, and begin, write and
    // finish test this flag after their libjpeg calls.
    bool failed;
};

void initDestination(j_compress_ptr info)
{
    auto* d = reinterpret_cast<Destination*>(info->dest);
    d->base.next_output_byte = d->buffer.data();
    d->base.free_in_buffer = d->buffer.size();
}

// libjpeg calls this only when free_in_buffer is 0, so the whole buffer holds output. Returning
// TRUE says the space was freed; a failed write only sets the flag.
boolean emptyOutput(j_compress_ptr info)
{
    auto* d = reinterpret_cast<Destination*>(info->dest);
    if (d->file->write(reinterpret_cast<const char*>(d->buffer.data()), qint64(d->buffer.size())) != qint64(d->buffer.size()))
        d->failed = true;
    d->base.next_output_byte = d->buffer.data();
    d->base.free_in_buffer = d->buffer.size();
    return TRUE;
}

// Run by jpeg_finish_compress; only the filled part is written, e.g. 65536 - 65000 free = 536
// bytes.
void termDestination(j_compress_ptr info)
{
    auto* d = reinterpret_cast<Destination*>(info->dest);
    const qint64 bytes = qint64(d->buffer.size() - d->base.free_in_buffer);
    if (bytes > 0 && d->file->write(reinterpret_cast<const char*>(d->buffer.data()), bytes) != bytes)
        d->failed = true;
}

class JpegSink : public RowSink {
public:
    JpegSink(const QString& path, const colour::Press& press)
        : m_file(path)
        , m_press(press)
    {
        m_info.err = jpeg_std_error(&m_errors.base);
        m_errors.base.error_exit = errorExit;
        m_errors.base.output_message = quietMessage;
        m_errors.text[0] = 0;
        m_dest.file = &m_file;
        m_dest.failed = false;
        m_dest.base.init_destination = initDestination;
        m_dest.base.empty_output_buffer = emptyOutput;
        m_dest.base.term_destination = termDestination;
    }

    // begin can fail before jpeg_create_compress runs, so destroy is called only after a create.
    ~JpegSink() override
    {
        if (m_created)
            jpeg_destroy_compress(&m_info);
    }

    bool begin(int width, int height, double dpi) override
    {
        if (width <= 0 || height <= 0)
            return fail(QString::fromUtf8(kWriteFailed));
        if (width > kMaxSide || height > kMaxSide)
            return fail(QString::fromUtf8(kTooLargeForJpeg));
        // Adobe's CMYK JPEG, which every reader expects, stores inverted inks.
        if (m_press.isCmyk() && !m_inks.open(m_press, double(width) * height, true))
            return fail(QString::fromUtf8(kPressProfileFailed));
        // CMYK follows whether the inks opened: an sRGB press gives 3 bytes per pixel and a CMYK
        // press gives 4.
        const bool cmyk = m_inks.isOpen();
        const int channels = cmyk ? 4 : 3;
        if (!m_file.open(QIODevice::WriteOnly))
            return failedFile();
        // A 20000-pixel CMYK row needs 80000 bytes; allocation failure is reported instead of
        // thrown.
        try {
            m_dest.buffer.resize(kOutBytes);
            m_row.resize(size_t(width) * size_t(channels));
        } catch (const std::bad_alloc&) {
            return fail(QStringLiteral("内存不足！"));
        }
        // Arms the jump for every libjpeg call below. A fatal error resumes here with 1, and begin
        // reports libjpeg's text.
        if (setjmp(m_errors.jump))
            return failedJpeg();
        jpeg_create_compress(&m_info);
        m_created = true;
        m_info.dest = &m_dest.base;
        m_info.image_width = JDIMENSION(width);
        m_info.image_height = JDIMENSION(height);
        m_info.input_components = channels;
        m_info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_set_defaults(&m_info);
        // CMYK stays CMYK in the file (with Adobe's marker), not YCCK.
        if (cmyk)
            jpeg_set_colorspace(&m_info, JCS_CMYK);
        // TRUE forces baseline, 8-bit quantisation tables.
        jpeg_set_quality(&m_info, kQuality, TRUE);
        // One-by-one sampling in every component, so colour is kept at full resolution.
        for (int c = 0; c < m_info.num_components; ++c) {
            m_info.comp_info[c].h_samp_factor = 1;
            m_info.comp_info[c].v_samp_factor = 1;
        }
        // No optimised Huffman tables: they need a first pass over the whole
        // picture, which libjpeg keeps in memory (gigabytes for a poster).
        m_info.optimize_coding = FALSE;
        m_info.write_JFIF_header = TRUE;
        m_info.density_unit = 1;   // dots per inch
        // The resolution is rounded, then clamped to the 16-bit field: 0.3 dpi gives 1, 300.4
        // gives 300.
        const long density = std::lround(dpi);
        m_info.X_density = UINT16(std::clamp(density, 1L, 65535L));
        m_info.Y_density = m_info.X_density;
        jpeg_start_compress(&m_info, TRUE);
        // libjpeg takes extra markers only between jpeg_start_compress and the first scanline, so
        // the profile goes here.
        const QByteArray& profile = cmyk ? m_press.profile.bytes() : colour::Profile::srgb().bytes();
        jpeg_write_icc_profile(&m_info, reinterpret_cast<const JOCTET*>(profile.constData()), unsigned(profile.size()));
        m_height = height;
        // Header bytes may already have passed through emptyOutput, so a failed file write fails
        // begin.
        return !m_dest.failed || failedFile();
    }

    bool write(const QRgb* rows, qsizetype stride, int count) override
    {
        // next_scanline counts the rows already written: with height 100 and 98 written, a count
        // of 3 is refused before any row goes out.
        if (!m_created || int(m_info.next_scanline) + count > m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        // The jump is armed again because the frame that begin armed has returned.
        if (setjmp(m_errors.jump))
            return failedJpeg();
        const int width = int(m_info.image_width);
        for (int i = 0; i < count; ++i) {
            // stride is in bytes, so each row's start is found on a byte pointer.
            const QRgb* in = reinterpret_cast<const QRgb*>(reinterpret_cast<const uchar*>(rows) + i * stride);
            JSAMPLE* out = m_row.data();
            if (m_inks.isOpen())
                m_inks.convert(in, out, width);
            else
                packRgb(in, out, width);
            JSAMPROW row = m_row.data();
            // All rows pass one at a time through the single buffer m_row.
            jpeg_write_scanlines(&m_info, &row, 1);
        }
        return !m_dest.failed || failedFile();
    }

    bool finish() override
    {
        // Finishing before all rows were written is refused, as is finishing with no compressor.
        if (!m_created || int(m_info.next_scanline) != m_height)
            return fail(QString::fromUtf8(kWriteFailed));
        if (setjmp(m_errors.jump))
            return failedJpeg();
        jpeg_finish_compress(&m_info);
        // The file is committed only if every write succeeded.
        if (m_dest.failed || !m_file.commit())
            return failedFile();
        return true;
    }

private:
    // The file's own error text is appended when it has one.
    bool failedFile()
    {
        QString text = QString::fromUtf8(kWriteFailed);
        if (m_file.error() != QFileDevice::NoError)
            text += QLatin1Char(' ') + m_file.errorString();
        return fail(text);
    }

    bool failedJpeg()
    {
        return fail(QString::fromUtf8(kWriteFailed) + QLatin1Char(' ') + QString::fromLocal8Bit(m_errors.text));
    }

    AtomicFile m_file;
    colour::Press m_press;
    colour::PressInks m_inks;   // a press's CMYK; not open for sRGB
    jpeg_compress_struct m_info{};
    ErrorManager m_errors{};
    Destination m_dest{};
    std::vector<JSAMPLE> m_row;
    bool m_created = false;
    int m_height = 0;
};

} // namespace

std::unique_ptr<RowSink> openJpeg(const QString& path, const colour::Press& press)
{
    // The sink comes back unopened; sizes, profile and file are checked only in begin.
    return std::make_unique<JpegSink>(path, press);
}

} // namespace lenticular
