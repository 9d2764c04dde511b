#include "view/warpcache.h"

#include <algorithm>
#include <new>

#include "contour/depthwarp.h"

namespace render {

bool WarpCache::Key::operator==(const Key& o) const
{
    return left == o.left && right == o.right && kind == o.kind && place == o.place && ownerPicture == o.ownerPicture
        && ownerPlace == o.ownerPlace && k == o.k && n == o.n && spans == o.spans;
}

WarpCache::WarpCache(qint64 maxBytes) : m_maxBytes(maxBytes) {}

WarpCache::Key WarpCache::keyOf(const Layer& owner, const Layer& layer, int k, int n)
{
    Key key;
    key.left = layer.leftImage.cacheKey();
    key.right = layer.rightImage.cacheKey();
    key.kind = layer.kind;
    key.ownerPicture = owner.leftImage.size();
    if (layer.kind == LayerKind::PsdLayer) {
        // Only a PSD layer's own pixels are placed by the rectangles; any
        // other warp is the same wherever the layer and its owner stand.
        key.place = QRectF(layer.x, layer.y, layer.width, layer.height);
        key.ownerPlace = QRectF(owner.x, owner.y, owner.width, owner.height);
    }
    key.k = k;
    key.n = n;
    key.spans = layer.spans;
    return key;
}

QImage WarpCache::warp(const Layer& owner, const Layer& layer, int k, int n)
{
    // Without room for a key the warp is still made, just not kept.
    Key key;
    bool keyed = false;
    try {
        key = keyOf(owner, layer, k, n);
        keyed = true;
    } catch (const std::bad_alloc&) {
    }
    if (keyed) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (Entry& e : m_entries)
            if (e.key == key) {
                e.used = ++m_clock;
                return e.picture;
            }
        ++m_misses;
    }
    // Made outside the lock: other layers' drawings need not wait for it.
    const QImage picture = renderLayerFrame(owner, layer, k, n);
    if (keyed && !picture.isNull()) {
        try {
            insert(std::move(key), picture);
        } catch (const std::bad_alloc&) {
        }
    }
    return picture;
}

void WarpCache::insert(Key key, const QImage& picture)
{
    const qint64 size = picture.sizeInBytes();
    if (size > m_maxBytes)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& e : m_entries)
        if (e.key == key)
            return;   // another drawing made it meanwhile
    while (m_bytes + size > m_maxBytes && !m_entries.empty()) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.used < b.used; });
        m_bytes -= oldest->picture.sizeInBytes();
        m_entries.erase(oldest);
    }
    m_entries.push_back({std::move(key), picture, ++m_clock});
    m_bytes += size;
}

LayerWarp WarpCache::warper()
{
    return [this](const Layer& owner, const Layer& layer, int k, int n) { return warp(owner, layer, k, n); };
}

qint64 WarpCache::bytes() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

int WarpCache::misses() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_misses;
}

} // namespace render
