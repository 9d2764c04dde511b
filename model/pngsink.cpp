/*
 * Streams rows into a PNG file: png::Writer encodes them into an AtomicFile that only finish
 * commits. Calls go begin, then write for each run of rows, then finish. Every failure is reported
 * through failedFile, which returns what fail gives.
 */
#include <cmath>

#include "model/rowsink.h"
#include "model/atomicfile.h"
#include "model/pngcodec.h"

namespace lenticular {

namespace {

constexpr double kInchesPerMeter = 39.37007874015748;

// Opaque rows become 8-bit RGB; bands are deflated on every core as they come.
class PngSink : public RowSink {
public:
    explicit PngSink(const QString& path) : m_file(path), m_writer(&m_file) { m_writer.markSrgb(); }

    bool begin(int width, int height, double dpi) override
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return failedFile();
        // Dots per inch become dots per metre, rounded: 300 dpi gives 11811.
        const int dpm = int(std::lround(dpi * kInchesPerMeter));
        if (!m_writer.begin(width, height, false, dpm, dpm))
            return failedFile();
        return true;
    }
    bool write(const QRgb* rows, qsizetype stride, int count) override
    {
        // When the writer fails, the result is whatever failedFile returns.
        return m_writer.write(rows, stride, count) || failedFile();
    }
    bool finish() override
    {
        if (!m_writer.finish() || !m_file.commit())
            return failedFile();
        return true;
    }

private:
    bool failedFile()
    {
        QString text = QString::fromUtf8(kWriteFailed);
        // The file's own text is added only when it reports both an error and a message.
        if (!m_file.errorString().isEmpty() && m_file.error() != QFileDevice::NoError)
            text += QLatin1Char(' ') + m_file.errorString();
        return fail(text);
    }
    AtomicFile m_file;
    png::Writer m_writer;
};

} // namespace

std::unique_ptr<RowSink> openPng(const QString& path)
{
    return std::make_unique<PngSink>(path);
}

} // namespace lenticular
