#pragma once
// Where an interlaced picture goes while it is made: rows arrive top to
// bottom in bands, so a poster of hundreds of millions of pixels never has
// to exist in memory as a whole. Files are written beside their target and
// only take its name when finish() succeeds; a sink destroyed before that
// (a cancelled or failed print) leaves nothing behind.

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

#include "colour/transform.h"

namespace lenticular {

class RowSink {
public:
    virtual ~RowSink() = default;
    // Once, before any row: the picture's size and its resolution.
    virtual bool begin(int width, int height, double dpi) = 0;
    // `count` rows of opaque pixels (0xFFRRGGBB), `stride` bytes apart.
    virtual bool write(const QRgb* rows, qsizetype stride, int count) = 0;
    // After the last row.
    virtual bool finish() = 0;
    // Whether write() may run on another thread than begin() (one call at a
    // time), so that writing overlaps making the next rows.
    virtual bool writesFromAnyThread() const { return true; }
    // Why the last call failed, in the user's words.
    QString message() const { return m_message; }

protected:
    bool fail(const QString& message)
    {
        m_message = message;
        return false;
    }

private:
    QString m_message;
};

// Keeps the rows in one picture (32-bit, opaque), for printing small
// pictures and for tests.
class ImageSink : public RowSink {
public:
    bool begin(int width, int height, double dpi) override;
    bool write(const QRgb* rows, qsizetype stride, int count) override;
    bool finish() override { return m_next == m_image.height(); }
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
    int m_next = 0;
};

// Drops every row: for measuring the making of a picture alone.
class NullSink : public RowSink {
public:
    bool begin(int, int, double) override { return true; }
    bool write(const QRgb*, qsizetype, int) override { return true; }
    bool finish() override { return true; }
};

// count opaque pixels as R, G, B bytes, as the RGB files store them.
void packRgb(const QRgb* pixels, uint8_t* rgb, int count);

enum class FileType { None, Tiff, Bmp, Jpeg };
// By the path's lower-cased ending: .tif/.tiff, .bmp, .jpg/.jpeg.
FileType fileTypeForPath(const QString& path);

// The codecs print shops take. Deflate (zlib's fastest level, with
// horizontal differencing) is the default: measured on interlaced posters it
// writes about twice as fast as LZW for files of about the same size.
enum class TiffCompression { Deflate, Lzw, None };
// "deflate", "lzw", "none"; false for anything else.
bool tiffCompressionFromName(const QString& name, TiffCompression* out);

// How a print file is written. The press goes to JPEG files too.
struct TiffOptions {
    bool forceBigTiff = false;   // otherwise only when a classic TIFF could pass 4 GB
    TiffCompression compression = TiffCompression::Deflate;
    // A CMYK press: the pixels are converted for it and its profile
    // embedded. Otherwise sRGB pixels, tagged as such.
    colour::Press press;
};

// TIFF: 8-bit RGB (or CMYK for a press) in strips of about a megabyte,
// converted and compressed on every core, resolution in dots per inch, the
// colour profile embedded; BigTIFF when the file might not fit the 32-bit
// offsets of a classic TIFF.
std::unique_ptr<RowSink> openTiff(const QString& path, const TiffOptions& options = {});
// BMP: 24-bit, bottom-up, resolution in pixels per metre. Rows are placed
// at their offsets as they come, so nothing is held back.
std::unique_ptr<RowSink> openBmp(const QString& path);
// JPEG: quality 100 without chroma subsampling (interlaced strips are a
// pixel or two wide, and halved colour would smear them into each other),
// density in dots per inch, the colour profile embedded; CMYK (Adobe's
// inverted inks) for a press.
std::unique_ptr<RowSink> openJpeg(const QString& path, const colour::Press& press = {});
// PNG: 8-bit RGB at the fast zlib level, bands deflated on every core,
// resolution in dots per metre, marked sRGB.
std::unique_ptr<RowSink> openPng(const QString& path);
// One of the three by the path's ending; null for any other ending.
std::unique_ptr<RowSink> openFile(const QString& path, const TiffOptions& tiff = {});

// Messages of the file sinks.
inline const char* const kPressProfileFailed = "颜色配置文件无法使用，文件未保存！";
inline const char* const kWriteFailed = "文件保存失败！";
inline const char* const kTooLargeForBmp = "图像太大，无法保存为 BMP 文件，请改用 TIF 文件。";
inline const char* const kTooLargeForJpeg = "图像太大，无法保存为 JPG 文件，请改用 TIF 文件。";

} // namespace lenticular
