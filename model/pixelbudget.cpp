/*
 * Sizes the pixel budget a document may hold and the byte claims checked against it. bytes() takes
 * the smallest of the hard ceiling, an optional environment cap, memory available now and what the
 * address-space limit leaves, rereading the system files on each call. decodePeakBytes and heldBy
 * give the claim and the holdings a load weighs, and the two text functions word its refusals.
 */
#include "model/pixelbudget.h"

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "model/vemodoc.h"

namespace pixelbudget {

namespace {

// MemAvailable from /proc/meminfo; the ceiling where it cannot be read.
qint64 availableMemory()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return kMaxBytes;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            // The value is in kB: "MemAvailable:   8000000 kB" gives 8000000 × 1024 bytes.
            const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : kMaxBytes;
        }
    }
    return kMaxBytes;
}

// What an address-space limit leaves beyond the address space in use; a
// decode over it would only fail half way, after seconds of work.
qint64 addressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMaxBytes;
    QFile file(QStringLiteral("/proc/self/statm"));
    qint64 pages = 0;
    if (file.open(QIODevice::ReadOnly))
        pages = file.readLine().split(' ').value(0).toLongLong();
    const qint64 used = pages * sysconf(_SC_PAGESIZE);
    // Use beyond the limit clamps to 0, refusing any further picture.
    return std::max<qint64>(0, qint64(limit.rlim_cur) - used);
}

} // namespace

qint64 bytes()
{
    qint64 ceiling = kMaxBytes;
    bool ok = false;
    const qint64 mb = qEnvironmentVariableIntValue("VEMO_PIXEL_BUDGET_MB", &ok);
    // Only a positive value lowers the ceiling: 512 gives 512 << 20 = 536870912 bytes.
    if (ok && mb > 0)
        ceiling = std::min(ceiling, mb << 20);
    return std::min({ceiling, availableMemory(), addressSpaceLeft()});
}

qint64 decodePeakBytes(QSize size, QImage::Format decodedAs)
{
    if (size.isEmpty())
        return 0;
    const qint64 pixels = qint64(size.width()) * size.height();
    // Unknown formats count as the deepest a reader hands out (64-bit RGBA).
    const int depth = decodedAs == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(decodedAs).bitsPerPixel();
    const qint64 decoded = pixels * depth / 8;
    const bool inPlace = decodedAs == QImage::Format_ARGB32 || decodedAs == QImage::Format_RGB32;
    // A 1000 × 1000 RGB888 decode holds 3000000 bytes plus the 4000000-byte ARGB copy; ARGB32
    // holds only 4000000.
    return inPlace ? pixels * 4 : decoded + pixels * 4;
}

qint64 heldBy(const CVemoDoc& doc)
{
    qint64 total = 0;
    doc.forEachLayer([&](Layer* layer) {
        total += pictureBytes(layer->leftImage.size());
        total += pictureBytes(layer->rightImage.size());
        total += pictureBytes(layer->depthMap.picture.size());
    });
    return total;
}

QString tooLargeText(QSize size)
{
    return QStringLiteral("图像太大 (%1 × %2 像素)，超出了内存预算！").arg(size.width()).arg(size.height());
}

QString shortFileText(QSize size)
{
    return QStringLiteral("文件已损坏：其数据远不足以构成 %1 × %2 像素的图像！").arg(size.width()).arg(size.height());
}

} // namespace pixelbudget
