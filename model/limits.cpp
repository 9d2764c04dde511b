#include "model/limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace limits {

namespace {

// The ranges are what the program can draw and print: a canvas from a
// tenth of an inch (seven pixels of the view) to 500 inches; layers may lie
// beyond the canvas and be mirrored (a negative size, as a drag past the
// opposite edge makes); depths up to 1000, where one step already moves a
// layer five canvas widths; the frame counts and phases the interlacer
// takes; a test page that fits on a roll.
const Limit kTable[] = {
    {Field::CanvasWidth, "画布宽度", "canvas width", Kind::Length, 0.1, 500, 6, nullptr},
    {Field::CanvasHeight, "画布高度", "canvas height", Kind::Length, 0.1, 500, 9, nullptr},
    {Field::Lpi, "LPI", "LPI", Kind::Number, 1, 1000, 32, nullptr},
    {Field::Unit, "单位", "unit", Kind::Whole, 0, 2, 0, nullptr},
    {Field::Zoom, "缩放", "zoom", Kind::Whole, 10, 1000, 100, "%"},
    {Field::LayerX, "X", "x", Kind::Length, -1000, 1000, 0, nullptr},
    {Field::LayerY, "Y", "y", Kind::Length, -1000, 1000, 0, nullptr},
    {Field::LayerWidth, "图层宽度", "layer width", Kind::Length, -1000, 1000, 0, nullptr},
    {Field::LayerHeight, "图层高度", "layer height", Kind::Length, -1000, 1000, 0, nullptr},
    {Field::Depth, "深度", "depth", Kind::Whole, -1000, 1000, 0, nullptr},
    {Field::MapNear, "近处深度", "near depth", Kind::Whole, -1000, 1000, 0, nullptr},
    {Field::MapFar, "远处深度", "far depth", Kind::Whole, -1000, 1000, 0, nullptr},
    {Field::PrintDpi, "打印分辨率", "print resolution", Kind::Number, 10, 10000, 300, nullptr},
    {Field::Frames, "帧数", "frame count", Kind::Whole, 2, 60, 15, nullptr},
    {Field::Phase, "光栅相位", "lens phase", Kind::Number, -1, 1, 0, nullptr},
    {Field::TestLpi, "LPI", "LPI", Kind::Number, 1, 1000, 50, nullptr},
    {Field::TestRange, "范围", "range", Kind::Whole, 0, 50, 10, nullptr},
    {Field::TestWidth, "宽度", "width", Kind::Whole, 1, 100, 7, nullptr},
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double unitFactor(int unit)
{
    return unit == 1 ? 2.54 : unit == 2 ? 25.4 : 1.0;
}

const char* unitName(int unit)
{
    return unit == 1 ? "厘米" : unit == 2 ? "毫米" : "英寸";
}

QString bound(const Limit& l, double inches, int unit)
{
    const double v = l.kind == Kind::Length ? inches * unitFactor(unit) : inches;
    return QString::number(v, 'g', 6) + QString::fromUtf8(l.suffix ? l.suffix : "");
}

} // namespace

const Limit& limitOf(Field field)
{
    for (const Limit& l : kTable)
        if (l.field == field)
            return l;
    return kTable[0];
}

bool allowed(Field field, double value)
{
    const Limit& l = limitOf(field);
    if (!std::isfinite(value) || value < l.min || value > l.max)
        return false;
    return l.kind != Kind::Whole || value == std::trunc(value);
}

double bounded(Field field, double value)
{
    const Limit& l = limitOf(field);
    if (std::isnan(value))
        return l.fallback;
    value = std::clamp(value, l.min, l.max);
    return l.kind == Kind::Whole ? std::round(value) : value;
}

QString message(Field field, int unit)
{
    const Limit& l = limitOf(field);
    const QString name = QString::fromUtf8(l.name);
    // A Latin name stands apart from the Chinese that follows it.
    const QString gap = name.back().unicode() < 0x80 ? QStringLiteral(" ") : QString();
    const QString inUnit = l.kind == Kind::Length ? QString::fromUtf8(unitName(unit)) : QString();
    return name + gap + QStringLiteral("必须在 %1 到 %2 %3之间").arg(bound(l, l.min, unit), bound(l, l.max, unit), inUnit);
}

QString cliMessage(Field field, const QString& option)
{
    const Limit& l = limitOf(field);
    const char* what = l.kind == Kind::Whole ? "a whole number" : l.kind == Kind::Length ? "inches" : "a number";
    return QStringLiteral("%1 takes %2 from %3 to %4 (%5)")
        .arg(option, QString::fromLatin1(what), bound(l, l.min, 0), bound(l, l.max, 0), QString::fromLatin1(l.english));
}

int numberLength(const QByteArray& s, int i)
{
    const int start = i;
    const int n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < n && isDigit(s[j])) {
            while (j < n && isDigit(s[j]))
                ++j;
            i = j;
        }
    }
    return i - start;
}

bool parseNumber(const QString& text, double* value)
{
    const QByteArray s = text.trimmed().toLatin1();
    const int len = numberLength(s, 0);
    if (len == 0 || len != s.size() || std::any_of(s.begin(), s.end(), isSpace))
        return false;
    // Not strtod: the program runs in the user's locale, whose decimal
    // point may be a comma; typed numbers always use '.'.
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

Reading read(Field field, const QString& text, double* value, int unit)
{
    const Limit& l = limitOf(field);
    double v = 0;
    if (!parseNumber(text, &v))
        return Reading::NotANumber;
    if (l.kind == Kind::Whole && v != std::trunc(v))
        return Reading::NotANumber;
    if (l.kind == Kind::Length) {
        v /= unitFactor(unit);
        // A bound typed in centimetres comes back a rounding off the inches.
        for (double b : {l.min, l.max})
            if (std::fabs(v - b) <= 1e-9 * std::max(1.0, std::fabs(b)))
                v = b;
    }
    if (!allowed(field, v))
        return Reading::OutOfRange;
    *value = v;
    return Reading::Ok;
}

QString refusal(Field field, Reading reading, int unit)
{
    if (reading == Reading::Ok)
        return {};
    const QString range = message(field, unit);
    if (reading == Reading::OutOfRange)
        return range;
    const bool whole = limitOf(field).kind == Kind::Whole;
    return QString::fromUtf8(whole ? "请输入一个整数。" : "请输入一个数字。") + range;
}

} // namespace limits
