/*
 * Works out every position on the grating test page from Settings and the device resolution, and
 * paints the page. Page turns inches into device pixels by truncation and derives each row's pitch
 * from the nominal LPI. drawTestPage first checks printable() and opens a pixel Surface on the
 * device. It then draws the ruler and its ticks, the three guides, each row's label and lines, and
 * finally the title, printer and resolution lines below the rows.
 */
#include "print/testpage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>

#include <cmath>

#include "model/imaging.h"

namespace testpage {

const char* const kBadLpiText = "请输入正确的LPI值！";
const char* const kDocumentName = "光栅测试页";

namespace {
constexpr QRgb kBlack = 0xFF000000u;

double stepDivisor(int precision)
{
    // This is 5^precision; a precision of 0 or less gives 1. Precision 2 gives 25, which is a
    // pitch step of 0.004 pixel.
    double f = 1;
    for (int k = 0; k < precision; ++k)
        f *= 5;
    return f;
}

// Families that have the page's Chinese glyphs, best first: the Windows
// name, then the sans-serif CJK families a Linux desktop usually carries.
QString chineseFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"}) {
        const QString family = QString::fromUtf8(name);
        if (installed.contains(family))
            return family;
    }
    // When no listed family is installed, the first Simplified Chinese family named neither Serif
    // nor Ming is taken. Failing that, the first such family is taken anyway. An empty result
    // makes pageFont fall back to a sans-serif style hint.
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : chinese)
        if (!family.contains(QLatin1String("Serif"), Qt::CaseInsensitive) && !family.contains(QLatin1String("Ming")))
            return family;
    return chinese.isEmpty() ? QString() : chinese.first();
}
} // namespace

bool lpiPositive(const Settings& s)
{
    return std::isfinite(s.nominalLpi) && s.nominalLpi > 0;
}

bool printable(const Settings& s, double dpiX)
{
    if (!lpiPositive(s) || !(dpiX > 0))
        return false;
    if (s.range < 0)
        return true;   // no rows
    // The finest row is the first one.
    const double finest = dpiX / double(s.nominalLpi) - 0.1 * double(s.range) / stepDivisor(s.precision);
    return finest > 0 && std::isfinite(dpiX / finest);
}

double rowLpi(const Row& row)
{
    // Reading the four-decimal label gives a project exactly the figure printed on the page, not
    // the row's unrounded lpi.
    return row.label.toDouble();
}

Page::Page(const Settings& settings, double dpiX, double dpiY, const QString& printerName)
    : m_settings(settings), m_dpiX(dpiX), m_dpiY(dpiY), m_printerName(printerName)
{
}

int Page::px(double inches) const { return int(inches * m_dpiX); }
int Page::py(double inches) const { return int(inches * m_dpiY); }

double Page::rulerPenWidth() const { return m_dpiX * 0.005; }
double Page::linePenWidth() const { return 0.2 / double(m_settings.nominalLpi) * m_dpiX; }

QLine Page::rulerBaseline() const
{
    return QLine(px(1.1), py(0.3), px(m_settings.rulerWidth + 1.1), py(0.3));
}

// This is ten ticks per inch plus the closing tick, so a 7-inch ruler has 71.
int Page::tickCount() const { return m_settings.rulerWidth < 0 ? 0 : 10 * m_settings.rulerWidth + 1; }

Tick Page::tick(int i) const
{
    Tick t;
    const int x = px(1.1 + i / 10.0);
    // Every tenth tick is a whole inch: it starts higher (0.1 inch instead of 0.2) and carries the
    // inch number.
    const bool whole = i % 10 == 0;
    t.line = QLine(x, py(whole ? 0.1 : 0.2), x, py(0.3));
    if (whole) {
        // The label is given at most two characters.
        t.label = QString::number(i / 10).left(2);
        // i / 10 is integer division here. For i = 30 the label starts at 4.0 inches, 0.1 inch
        // left of its tick at 4.1.
        t.labelTopLeft = QPoint(px(i / 10 + 1.0), py(0.3));
    }
    return t;
}

QLine Page::guide(int i) const
{
    // The guides stand at 0.8, 0.9 and 1.0 inch and reach down over all 2R + 1 row bands.
    const int x = px(0.8 + 0.1 * i);
    return QLine(x, py(0.5), x, py(0.5 + 0.4 * (2.0 * m_settings.range + 1)));
}

int64_t Page::rowCount() const { return m_settings.range < 0 ? 0 : 2 * int64_t(m_settings.range) + 1; }

double Page::pitchStep() const { return 0.1 / stepDivisor(m_settings.precision); }

Row Page::row(int64_t j) const
{
    Row r;
    // Row j = R has the nominal pitch, and the rows on either side differ by one pitchStep each.
    // At 600 dpi, 60 LPI, R 10 and K 0, row 0 has pitch 9, label "66.6667" and int(7 × 66.67) =
    // 466 lines.
    r.pitch = nominalPitch() + 0.1 * double(j - m_settings.range) / stepDivisor(m_settings.precision);
    r.lpi = m_dpiX / r.pitch;
    r.label = QString::asprintf("%.4f", r.lpi);
    r.labelTopLeft = QPoint(px(0.05), py(0.6 + 0.4 * double(j)));
    // Each band is 0.38 inch tall in a 0.4 inch slot, leaving a gap between rows.
    r.top = py(0.5 + 0.4 * double(j));
    r.bottom = py(0.88 + 0.4 * double(j));
    r.lineCount = int64_t(m_settings.rulerWidth * r.lpi);
    return r;
}

// k / lpi inches is k pitches. The 1.1 inch offset lines the rows up with the ruler's zero tick.
int Page::lineX(const Row& r, int64_t k) const { return int((1.1 + double(k) / r.lpi) * m_dpiX); }

// This puts the title 0.22 inch below the last row's band, which ends at 0.88 + 0.8R.
double Page::titleTop() const { return 0.7 + 0.4 * (2.0 * m_settings.range + 1); }

QString Page::title() const
{
    // The nominal LPI is rounded to a whole number for the title.
    return QString::asprintf("%dLPI", int(std::lround(m_settings.nominalLpi))) + QString::fromUtf8("光栅误差测距表");
}
QString Page::printerLine() const { return QString::fromUtf8("打印机：") + m_printerName; }
QString Page::resolutionLine() const { return QString::fromUtf8("分辨率：") + QString::number(int(m_dpiX)); }
QPoint Page::titleTopLeft() const { return QPoint(px(1.0), py(titleTop())); }
QPoint Page::printerTopLeft() const { return QPoint(px(1.0), py(titleTop() + 0.2)); }
QPoint Page::resolutionTopLeft() const { return QPoint(px(1.0), py(titleTop() + 0.4)); }

QSizeF Page::extentInches() const
{
    // The three text lines are the widest thing on a page with a short ruler.
    const double width = std::max(m_settings.rulerWidth + 1.1 + 0.2, 4.5);
    return QSizeF(width, std::max(titleTop() + 0.6, 1.0));
}

QFont pageFont(double dpiY)
{
    QFont font;
    const QString family = chineseFamily();
    if (family.isEmpty())
        font.setStyleHint(QFont::SansSerif);
    else
        font.setFamily(family);
    // Twelve points at dpiY / 72 pixels per point; at 600 dpi that is 100 pixels, and never less
    // than 1.
    font.setPixelSize(std::max(1, int(std::lround(12.0 * dpiY / 72.0))));
    return font;
}

bool drawTestPage(QPaintDevice* device, const Settings& settings, double dpiX, double dpiY, const QString& printerName)
{
    if (!device || !printable(settings, dpiX) || !(dpiY > 0))
        return false;
    img::Surface surface(device, img::Surface::Pixel);
    if (!surface.isActive())
        return false;
    QPainter& painter = surface.painter();
    // With antialiasing off, line edges fall on whole pixels and are not smudged.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const Page page(settings, dpiX, dpiY, printerName);
    const QFont font = pageFont(dpiY);
    painter.setFont(font);
    // Positions on the page are top-left corners while drawText takes a baseline, so each text is
    // moved down by the ascent.
    const double ascent = QFontMetricsF(font, device).ascent();
    auto text = [&](const QString& s, const QPoint& topLeft) {
        painter.setPen(QColor::fromRgba(kBlack));
        painter.drawText(QPointF(topLeft.x(), topLeft.y() + ascent), s);
    };
    auto line = [&](const QLine& l, double width) { surface.drawLine(l.p1(), l.p2(), kBlack, width); };

    const double rulerPen = page.rulerPenWidth();
    line(page.rulerBaseline(), rulerPen);
    for (int i = 0; i < page.tickCount(); ++i) {
        const Tick t = page.tick(i);
        line(t.line, rulerPen);
        if (!t.label.isEmpty())
            text(t.label, t.labelTopLeft);
    }

    const double linePen = page.linePenWidth();
    for (int i = 0; i < 3; ++i)
        line(page.guide(i), linePen);
    for (int64_t j = 0; j < page.rowCount(); ++j) {
        const Row r = page.row(j);
        text(r.label, r.labelTopLeft);
        for (int64_t k = 0; k < r.lineCount; ++k) {
            const int x = page.lineX(r, k);
            line(QLine(x, r.top, x, r.bottom), linePen);
        }
    }

    text(page.title(), page.titleTopLeft());
    text(page.printerLine(), page.printerTopLeft());
    text(page.resolutionLine(), page.resolutionTopLeft());
    // The result is whether the painter ended successfully, that is, whether the page was actually
    // painted.
    return painter.end();
}

} // namespace testpage
