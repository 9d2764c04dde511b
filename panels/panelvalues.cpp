#include "panels/panelvalues.h"

#include <QByteArray>

#include <cmath>
#include <limits>

namespace panelvalues {

float unitFactor(int unit)
{
    switch (unit) {
    case Unit::Centimetre: return 2.54f;
    case Unit::Millimetre: return 25.4f;
    default: return 1.0f;
    }
}

QString formatFixed4(float value)
{
    return QString::asprintf("%.4f", double(value));
}

QString formatSignificant(float value)
{
    return QString::asprintf("%.6g", double(value));
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the decimal number (sign, digits, point, exponent) at s[i];
// 0 when there is none. Only plain decimals count: no "inf", "nan" or hex,
// which the C library would also take.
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

// The number as a float, or false when it is out of the float range.
bool toFloat(const QByteArray& number, float* value)
{
    // Not strtod: the program runs in the user's locale, whose decimal
    // point may be a comma; the panels always use '.'.
    bool ok = false;
    const double d = number.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        return false;
    *value = float(d);
    return true;
}

} // namespace

float leadingNumber(const QString& text)
{
    const QByteArray s = text.toLatin1();
    int i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    const int len = numberLength(s, i);
    float value = 0;
    if (len == 0 || !toFloat(s.mid(i, len), &value))
        return 0;
    return value;
}

bool parseFloatField(const QString& text, float* value)
{
    const QByteArray s = text.trimmed().toLatin1();
    const int len = numberLength(s, 0);
    if (len == 0 || len != s.size())
        return false;
    return toFloat(s, value);
}

bool parseIntField(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

} // namespace panelvalues
