#include "print/pageoutput.h"

#include <QPainter>
#include <QPrinter>

namespace {
const char* const kPrintFailed = "打印失败，请检查打印机！";
const char* const kDocumentName = "Vemo";
} // namespace

bool CompositeOutput::print(QWidget*, QPrinter& printer, const layoutpage::PageJob& job, QString* message)
{
    printer.setDocName(QString::fromUtf8(kDocumentName));
    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        // The painter's origin is the printable area's top-left, its unit the device pixel.
        const double dpi = printer.resolution();
        layoutpage::paintPage(painter, job, dpi, dpi);
        ok = painter.end() && printer.printerState() != QPrinter::Error;
    }
    if (!ok)
        *message = QString::fromUtf8(kPrintFailed);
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
