/*
 * Clamps stored values to the limits of their fields and repairs a loaded project in place,
 * collecting one user message per kind of field that was out of range.
 */
#include "model/storedvalues.h"

#include <QStringList>

#include "model/vemodoc.h"

namespace storedvalues {

float stored(limits::Field field, float value)
{
    // A float that is already allowed is returned unchanged; any other value is bounded as a
    // double and narrowed back.
    return limits::allowed(field, double(value)) ? value : float(limits::bounded(field, double(value)));
}

int32_t stored(limits::Field field, int32_t value)
{
    // Integers always go through bounded and are cast back, with no allowed() check as there is
    // for floats.
    return int32_t(limits::bounded(field, double(value)));
}

QString bringIntoRange(CVemoDoc& doc, bool settings)
{
    QStringList wrong;
    auto fix = [&wrong](limits::Field field, auto& value) {
        const auto was = value;
        value = stored(field, value);
        // NaN differs from itself: it is put back too.
        if (!(value == was) || value != value) {
            const QString m = limits::message(field);
            // Duplicate messages are dropped, so several layers with the same bad field list it
            // only once.
            if (!wrong.contains(m))
                wrong << m;
        }
    };
    using F = limits::Field;
    if (settings) {
        fix(F::CanvasWidth, doc.canvasWidth);
        fix(F::CanvasHeight, doc.canvasHeight);
        fix(F::Lpi, doc.lpi);
        fix(F::Unit, doc.unit);
    }
    doc.forEachLayer([&](Layer* l) {
        fix(F::Depth, l->depth);
        fix(F::LayerX, l->x);
        fix(F::LayerY, l->y);
        fix(F::LayerWidth, l->width);
        fix(F::LayerHeight, l->height);
        if (!l->depthMap.isNull()) {
            fix(F::MapNear, l->depthMap.near);
            fix(F::MapFar, l->depthMap.far);
        }
    });
    if (wrong.isEmpty())
        return {};
    return QStringLiteral("文件中有超出范围的数值，已改为最接近的允许值：\n") + wrong.join(QLatin1Char('\n'));
}

} // namespace storedvalues
