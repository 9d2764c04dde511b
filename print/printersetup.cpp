#include "print/printersetup.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "ui/prompter.h"

namespace printersetup {

std::unique_ptr<QPrinter> defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> pdfPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}

Paper paperOf(const QPrinter& printer)
{
    Paper paper;
    const QPageLayout layout = printer.pageLayout();
    paper.name = layout.pageSize().name();
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    paper.width = float(area.width() / 25.4);
    paper.height = float(area.height() / 25.4);
    return paper;
}

QString deviceName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName().isEmpty() ? QStringLiteral("PDF") : QFileInfo(printer.outputFileName()).fileName();
    return printer.printerName();
}

bool runPrintSetup(QWidget* owner, QPrinter& printer)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
    // On Linux a PDF file is the printer everyone has.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return prompter().exec(dialog) == QDialog::Accepted;
}

} // namespace printersetup
