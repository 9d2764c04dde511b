/*
 * Implements the testpage command, which draws the grating pitch test page as a PDF or PNG at a
 * given printer resolution and prints its rows as JSON. The options are range-checked and turned
 * into testpage::Settings, and the output's ending picks the writer. Both writers size the page
 * with pageInches, draw through testpage::drawTestPage and write through writeAtomically. Only
 * after the file is written is the row list printed, from a fresh testpage::Page built with the
 * same settings, resolution and name.
 */
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <cmath>

#include "cli/command.h"
#include "model/atomicfile.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "print/testpage.h"

namespace {

// A letter page, or a larger one when the ruler or the rows need it.
QSizeF pageInches(const testpage::Settings& settings, double dpi)
{
    const QSizeF extent = testpage::Page(settings, dpi, dpi, QString()).extentInches();
    // Each side keeps the letter size unless the drawing is larger; for example, an extent of 9.2
    // by 6 inches gives a 9.2 by 11 inch page.
    return QSizeF(std::max(8.5, extent.width()), std::max(11.0, extent.height()));
}

bool writePdf(const QString& path, const testpage::Settings& settings, double dpi, const QString& printer)
{
    return writeAtomically(path, [&](QIODevice* file) {
        {
            QPdfWriter writer(file);
            writer.setTitle(QString::fromUtf8(testpage::kDocumentName));
            writer.setCreator(QStringLiteral("vemo-cli"));
            writer.setResolution(int(dpi));
            writer.setPageLayout(QPageLayout(QPageSize(pageInches(settings, dpi), QPageSize::Inch),
                                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            testpage::drawTestPage(&writer, settings, dpi, dpi, printer);
        }
        return true;
    });
}

bool writePng(const QString& path, const testpage::Settings& settings, double dpi, const QString& printer, QString* why)
{
    const QSizeF inches = pageInches(settings, dpi);
    // Partial pixels are rounded up; a letter page at 600 dpi is 5100 by 6600 pixels, about 34
    // million.
    const double w = std::ceil(inches.width() * dpi), h = std::ceil(inches.height() * dpi);
    // Pages over two billion pixels are refused before allocation and get the same
    // not-enough-memory message as a failed allocation.
    QImage page = w * h <= 2e9 ? img::create(int(w), int(h)) : QImage();
    if (page.isNull()) {
        *why = QStringLiteral("not enough memory for a %1 x %2 page").arg(w).arg(h);
        return false;
    }
    // Filled opaque white so that unpainted paper comes out white in the PNG.
    page.fill(0xFFFFFFFFu);
    img::setDpi(page, dpi, dpi);
    testpage::drawTestPage(&page, settings, dpi, dpi, printer);
    return writeAtomically(path, [&](QIODevice* file) { return img::encode(page, file, "image/png"); });
}

// The printed rows as the page labels them, top to bottom: the LPI to take
// is the label of the row that looks even under the sheet.
QJsonObject rowsJson(const testpage::Page& page, const testpage::Settings& settings, double dpi)
{
    QJsonArray rows;
    for (int64_t j = 0; j < page.rowCount(); ++j) {
        const testpage::Row row = page.row(j);
        // Rows are numbered from 1, as on the page. nominal marks the row whose index equals
        // range, the middle one of the 2R + 1 rows the description names, so with R = 10 it is row
        // 11.
        rows.append(QJsonObject{{QStringLiteral("row"), qint64(j + 1)},
                                {QStringLiteral("lpi"), testpage::rowLpi(row)},
                                {QStringLiteral("pitch"), row.pitch},
                                {QStringLiteral("nominal"), j == settings.range}});
    }
    return QJsonObject{{QStringLiteral("nominalLpi"), double(settings.nominalLpi)},
                       {QStringLiteral("dpi"), dpi},
                       {QStringLiteral("rows"), rows}};
}

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("testpage"),
                       QStringLiteral("Writes the grating pitch test page: a ruler and 2R + 1 rows of lines around the "
                                      "nominal pitch, each labelled with its LPI, drawn at the given resolution."));
    const QCommandLineOption lpi(QStringLiteral("lpi"), QStringLiteral("nominal lines per inch of the lens sheet"),
                                 QStringLiteral("L"));
    const QCommandLineOption range(QStringLiteral("range"), QStringLiteral("rows on each side of the nominal row (10)"),
                                   QStringLiteral("R"), QStringLiteral("10"));
    const QCommandLineOption precision(QStringLiteral("precision"),
                                       QStringLiteral("1-5: the pitch steps by 0.1 / 5^(K-1) pixels per row (1)"),
                                       QStringLiteral("K"), QStringLiteral("1"));
    const QCommandLineOption width(QStringLiteral("width"), QStringLiteral("ruler and row length in inches (7)"),
                                   QStringLiteral("W"), QStringLiteral("7"));
    const QCommandLineOption dpi(QStringLiteral("dpi"), QStringLiteral("printer resolution in dots per inch (600)"),
                                 QStringLiteral("D"), QStringLiteral("600"));
    const QCommandLineOption printer(QStringLiteral("printer"),
                                     QStringLiteral("printer name shown on the page (the output file's name)"),
                                     QStringLiteral("NAME"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("output file, .pdf or .png"), QStringLiteral("OUT"));
    parser.addOptions({lpi, range, precision, width, dpi, printer, output});
    int code = 0;
    if (!parser.parse(arguments, &code, 0, 0))
        return code;

    if (!parser.isSet(lpi) || !parser.isSet(output))
        return cli::usage(QStringLiteral("testpage needs --lpi and -o"));
    double lpiValue = 0, dpiValue = 0, rangeValue = 0, widthValue = 0;
    testpage::Settings settings;
    bool precisionOk = false;
    // Read as a plain integer here but checked only after the limited values below, so their
    // messages come first.
    const int shownPrecision = parser.value(precision).toInt(&precisionOk);
    if (!cli::limitedValue(parser, QStringLiteral("lpi"), limits::Field::TestLpi, &lpiValue)
        || !cli::limitedValue(parser, QStringLiteral("range"), limits::Field::TestRange, &rangeValue)
        || !cli::limitedValue(parser, QStringLiteral("width"), limits::Field::TestWidth, &widthValue))
        return 2;
    settings.nominalLpi = float(lpiValue);
    settings.range = int32_t(rangeValue);
    // The conversion truncates, so a width of 7.5 would become 7.
    settings.rulerWidth = int32_t(widthValue);
    // The user's 1 to 5 is stored as 0 to 4; by the help text, K = 3 steps the pitch by 0.1 / 25 =
    // 0.004 pixels per row.
    if (!precisionOk || shownPrecision < 1 || shownPrecision > 5)
        return cli::usage(QStringLiteral("--precision takes 1 to 5"));
    settings.precision = shownPrecision - 1;
    if (!cli::limitedValue(parser, QStringLiteral("dpi"), limits::Field::PrintDpi, &dpiValue))
        return 2;
    dpiValue = std::floor(dpiValue);   // a device's resolution is a whole number of dots
    // Settings that testpage::printable refuses at this whole-number resolution are rejected with
    // the test page's own text.
    if (!testpage::printable(settings, dpiValue))
        return cli::usage(QString::fromUtf8(testpage::kBadLpiText));

    const QString path = parser.value(output);
    // A bare file name is its own name: the page names where it went.
    const QString name = parser.isSet(printer) ? parser.value(printer) : QFileInfo(path).fileName();
    // The last four characters pick the format, so any other ending is refused before anything is
    // written.
    const QString ending = pathEnding(path, 4);
    QString why;
    bool ok = false;
    if (ending == QLatin1String(".pdf")) {
        ok = writePdf(path, settings, dpiValue, name);
    } else if (ending == QLatin1String(".png")) {
        ok = writePng(path, settings, dpiValue, name, &why);
    } else {
        return cli::usage(QStringLiteral("the output must end in .pdf or .png"));
    }
    // why is filled only by the PNG writer, so a PDF failure shows just the path.
    if (!ok)
        return cli::fail(QStringLiteral("cannot write %1%2").arg(path, why.isEmpty() ? QString() : ": " + why));
    // Runs only after a successful write, and the page is rebuilt with the same settings,
    // resolution and name that were drawn.
    cli::printJson(rowsJson(testpage::Page(settings, dpiValue, dpiValue, name), settings, dpiValue));
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("testpage", "write the grating pitch test page (PDF or PNG)", run);
