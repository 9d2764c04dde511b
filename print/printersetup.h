#pragma once
// The printer the printing dialogs work with: the default printer, its
// paper's printable area, and the print setup dialog.

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace printersetup {

// The default printer at its own resolution; null when none is installed.
std::unique_ptr<QPrinter> defaultPrinter();

// A printer that writes PDF: where no printer is installed, the test page
// can still be printed to a file.
std::unique_ptr<QPrinter> pdfPrinter();

// Printable area of the printer's paper, in inches, and the paper's name.
struct Paper {
    QString name;
    float width = 0;
    float height = 0;
};
Paper paperOf(const QPrinter& printer);

// The file a print on this printer goes into (a PDF, or a printer's
// print to file); empty when it goes to paper.
QString outputFile(const QPrinter& printer);

// Why a print on this printer failed: the printer to check, or the file
// that could not be written and the likeliest cause.
QString printFailed(const QPrinter& printer);

// The name printed on pages: the printer's, or the PDF file's.
QString deviceName(const QPrinter& printer);

// Shows the print setup dialog for the printer (printer and paper; no page
// range or selection). True when the user confirmed it.
bool runPrintSetup(QWidget* owner, QPrinter& printer);

} // namespace printersetup
