#pragma once
// The grating pitch test page: a ruler and a stack of rows of fine vertical
// lines, each row at a slightly different pitch around the nominal one and
// labelled with its exact LPI. Laid over the printed page, the lens sheet
// shows which row it matches, and so which LPI this printer needs.
//
// Every coordinate is in device pixels of the page: the page is drawn at the
// printer's own resolution so that the line pitch is exact to the pixel.

#include <QFont>
#include <QLine>
#include <QPoint>
#include <QSizeF>
#include <QString>

#include <cstdint>

class QPaintDevice;

namespace testpage {

// The message for an LPI that cannot be printed.
extern const char* const kBadLpiText;      // "请输入正确的LPI值！"
// The name of the print job.
extern const char* const kDocumentName;    // "光栅测试页"

struct Settings {
    float nominalLpi = 0.0f;   // lines per inch of the lens sheet
    int32_t range = 10;        // R: rows on each side of the nominal row
    int32_t precision = 0;     // K: the pitch step between rows is 0.1 / 5^K pixels
    int32_t rulerWidth = 7;    // W: ruler and row length, inches
};

// A positive, finite LPI. Checked before a printer is chosen.
bool lpiPositive(const Settings& settings);
// lpiPositive, and every row's pitch positive at this resolution.
bool printable(const Settings& settings, double dpiX);

struct Tick {
    QLine line;
    QString label;         // empty for a short tick
    QPoint labelTopLeft;
};

struct Row {
    double pitch = 0;      // device pixels between lines
    double lpi = 0;        // dpiX / pitch
    QString label;         // lpi with four decimals
    QPoint labelTopLeft;
    int top = 0, bottom = 0;
    int64_t lineCount = 0;
};

// The LPI a row is labelled with, as a number: what the user reads off the
// page and what a project takes from it.
double rowLpi(const Row& row);

class Page {
public:
    Page(const Settings& settings, double dpiX, double dpiY, const QString& printerName);

    double dpiX() const { return m_dpiX; }
    double dpiY() const { return m_dpiY; }
    double nominalPitch() const { return m_dpiX / double(m_settings.nominalLpi); }
    double rulerPenWidth() const;   // 0.005 inch
    double linePenWidth() const;    // a fifth of the nominal pitch

    QLine rulerBaseline() const;
    int tickCount() const;          // 10 W + 1
    Tick tick(int i) const;

    QLine guide(int i) const;       // the three lines left of the rows, i = 0..2

    int64_t rowCount() const;       // 2 R + 1, none for a negative range
    double pitchStep() const;       // 0.1 / 5^K
    Row row(int64_t j) const;
    // Each line is rounded on its own, so the row's mean pitch is exact.
    int lineX(const Row& row, int64_t k) const;

    QString title() const;          // "%dLPI光栅误差测距表"
    QString printerLine() const;    // "打印机：" + name
    QString resolutionLine() const; // "分辨率：%d"
    QPoint titleTopLeft() const;
    QPoint printerTopLeft() const;
    QPoint resolutionTopLeft() const;

    // What the drawing needs, in inches from the page's origin.
    QSizeF extentInches() const;

private:
    int px(double inches) const;    // horizontal inches to truncated pixels
    int py(double inches) const;    // vertical
    double titleTop() const;

    Settings m_settings;
    double m_dpiX, m_dpiY;
    QString m_printerName;
};

// "宋体" at 12 points for this vertical resolution, or a sans-serif family
// that has Chinese glyphs when it is not installed.
QFont pageFont(double dpiY);

// Draws the page on a device whose origin is the top-left of the printable
// area and whose coordinates are pixels at (dpiX, dpiY). The caller checks
// printable() first; nothing is drawn otherwise. False when nothing was
// drawn (refused settings, or a device that cannot be painted on).
bool drawTestPage(QPaintDevice* device, const Settings& settings, double dpiX, double dpiY, const QString& printerName);

} // namespace testpage
