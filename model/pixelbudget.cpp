#include "model/pixelbudget.h"

#include <QFile>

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
            const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb * 1024 : kMaxBytes;
        }
    }
    return kMaxBytes;
}

} // namespace

qint64 bytes()
{
    return std::min(kMaxBytes, availableMemory());
}

qint64 heldBy(const CVemoDoc& doc)
{
    qint64 total = 0;
    doc.forEachLayer([&](Layer* layer) {
        total += pictureBytes(layer->leftImage.width(), layer->leftImage.height());
        total += pictureBytes(layer->rightImage.width(), layer->rightImage.height());
    });
    return total;
}

} // namespace pixelbudget
