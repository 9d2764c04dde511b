/*
 * Folds the depth layers of an imported PSD into their siblings. mappedName finds the sibling's
 * name, mapFor lays the depth pixels over the sibling's picture, and attachDepthMaps stores the
 * result in the sibling and removes the depth layer.
 */
#include "model/psddepth.h"

#include <QPainter>

#include <cmath>

#include "model/depthmap.h"
#include "model/layer.h"

namespace psddepth {

QString mappedName(const QString& name)
{
    // The name must be longer than the suffix, so "_depth" alone maps to nothing, while
    // "Sky_depth" maps to "Sky".
    for (const QString& suffix : {QStringLiteral(" 深度"), QStringLiteral("_depth")})
        if (name.size() > suffix.size() && name.endsWith(suffix))
            return name.left(name.size() - suffix.size());
    return {};
}

namespace {

QPoint pixelOrigin(const Layer& l, double ppi)
{
    return {int(std::lround(l.x * ppi)), int(std::lround(l.y * ppi))};
}

// The depth layer's pixels laid over the sibling's rectangle.
QImage mapFor(const Layer& sibling, const Layer& depthLayer, double ppi)
{
    const QImage& target = sibling.leftImage;
    if (target.isNull() || depthLayer.leftImage.isNull())
        return {};
    QImage laid(target.size(), QImage::Format_ARGB32);
    if (laid.isNull())
        return {};
    laid.fill(0);
    {
        QPainter painter(&laid);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode copies the depth pixels, alpha included, over the transparent fill. The
        // offset is the difference of the two origins: at 100 ppi, a depth layer at x 1.5 over a
        // sibling at x 1 lands 50 pixels right.
        painter.drawImage(pixelOrigin(depthLayer, ppi) - pixelOrigin(sibling, ppi), depthLayer.leftImage);
    }
    return depthmap::greyPicture(laid);
}

} // namespace

void attachDepthMaps(std::vector<std::unique_ptr<Layer>>& subLayers, double ppi)
{
    for (auto it = subLayers.begin(); it != subLayers.end();) {
        const QString base = mappedName((*it)->name);
        Layer* sibling = nullptr;
        if (!base.isEmpty())
            for (auto& other : subLayers)
                if (other.get() != it->get() && other->name == base && other->depthMap.isNull()) {
                    sibling = other.get();
                    break;
                }
        QImage map = sibling ? mapFor(*sibling, **it, ppi) : QImage();
        if (map.isNull()) {
            ++it;
            continue;
        }
        sibling->depthMap = {map, kNear, kFar};
        it = subLayers.erase(it);
    }
}

} // namespace psddepth
