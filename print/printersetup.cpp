/*
 * Remembers the last printer and page layout confirmed in the print setup dialog, in a static that
 * lasts while the program runs. The same code makes printers (the default one with that remembered
 * layout, or a PDF one) and reads paper area, output file and device name from a QPrinter.
 * runPrintSetup writes the remembered choice, and defaultPrinter reads it.
 */
#include "print/printersetup.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <optional>

#include "ui/filemessages.h"
#include "ui/prompter.h"
#include "model/projectfile.h"

namespace printersetup {

namespace {

// What 打印设置 chose last, for every later print while the program runs,
// with or without a project open at the time.
struct Chosen {
    QString printer;
    QPageLayout layout;
};
std::optional<Chosen>& chosen()
{
    // This stays empty until runPrintSetup is accepted on a native printer.
    static std::optional<Chosen> setup;
    return setup;
}

} // namespace

std::unique_ptr<QPrinter> defaultPrinter()
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    const std::optional<Chosen>& setup = chosen();
    // The remembered printer is used only while the system still knows it; otherwise the system
    // default is taken.
    if (setup && !QPrinterInfo::printerInfo(setup->printer).isNull())
        info = QPrinterInfo::printerInfo(setup->printer);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // The remembered layout belongs to the remembered printer, so the system default keeps its own
    // layout.
    if (setup && setup->printer == info.printerName())
        printer->setPageLayout(setup->layout);
    return printer;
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
    // paintRect is the area inside the page margins, so width and height are the printable area.
    // For example, 203.2 mm becomes 8 inches.
    const QRectF area = layout.paintRect(QPageLayout::Millimeter);
    paper.width = float(area.width() / 25.4);
    paper.height = float(area.height() / 25.4);
    return paper;
}

QString outputFile(const QPrinter& printer) { return printer.outputFileName(); }

QString printFailed(const QPrinter& printer)
{
    const QString file = outputFile(printer);
    // A non-empty output file means the print went into a file, so the message names that file
    // rather than the printer.
    return file.isEmpty() ? QStringLiteral("打印失败，请检查打印机！")
                          : savingFailed(QString::fromUtf8(fileText::kSaveError), file);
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
    // Setting up prints nothing: the button says what it does.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
    if (prompter().exec(dialog) != QDialog::Accepted)
        return false;
    // PDF choices are not remembered, so later prints still start from a real printer.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        chosen() = Chosen{printer.printerName(), printer.pageLayout()};
    return true;
}

} // namespace printersetup
