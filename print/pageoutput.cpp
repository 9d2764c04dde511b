#include "print/pageoutput.h"

#include <QPainter>
#include <QPrinter>

#include "print/printersetup.h"

namespace {
const char* const kDocumentName = "Vemo";
} // namespace

bool CompositeOutput::print(QWidget*, QPrinter& printer, const layoutpage::PageJob& job, QString* message)
{
    // Made before the print job starts, so that a picture that cannot be
    // made leaves no empty page behind.
    const double dpi = printer.resolution();
    const QImage picture = layoutpage::pictureAt(job, dpi, dpi);
    if (picture.isNull()) {
        *message = QString::fromUtf8(layoutpage::kNoMemoryText);
        return false;
    }
    printer.setDocName(QString::fromUtf8(kDocumentName));
    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        // The painter's origin is the printable area's top-left, its unit the device pixel.
        layoutpage::paintPage(painter, job, picture);
        ok = painter.end() && printer.printerState() != QPrinter::Error;
    }
    if (!ok)
        *message = printersetup::printFailed(printer);
    return ok;
}

bool CompositeOutput::writeFile(QWidget*, const QString& path, double dpi, const layoutpage::PageJob& job,
                                QString* message)
{
    const layoutpage::FileResult result = layoutpage::writePageFile(job, path, dpi);
    if (!result.ok)
        *message = result.message;
    return result.ok;
}
