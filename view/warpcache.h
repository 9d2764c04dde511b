#pragma once
// Contour warps kept between drawings. The view draws its two viewpoints
// again after every edit, and warping a contoured layer costs far more than
// drawing it at the view's resolution; a layer whose warp inputs did not
// change gets the picture made last time. Safe to use from several
// rendering threads at once.

#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <mutex>
#include <vector>

#include "model/layer.h"
#include "view/viewpointdraw.h"

namespace render {

class WarpCache {
public:
    // The cache holds at most this many bytes of pictures, the least
    // recently used going first.
    explicit WarpCache(qint64 maxBytes = qint64(256) << 20);

    // The depth warp of the layer for viewpoint k of a set whose last
    // viewpoint is n, as renderLayerFrame makes it.
    QImage warp(const Layer& owner, const Layer& layer, int k, int n);
    // warp() as a LayerWarp for viewpointPlacements; the cache must outlive it.
    LayerWarp warper();

    qint64 bytes() const;
    int misses() const;

private:
    // Everything the warp reads.
    struct Key {
        qint64 left = 0, right = 0;   // the layer's pictures
        uint16_t kind = 0;
        QSize ownerPicture;
        QRectF place, ownerPlace;     // a PSD layer's own pixels are placed by them
        int k = 0, n = 0;
        std::vector<Span> spans;
        bool operator==(const Key& o) const;
    };
    struct Entry {
        Key key;
        QImage picture;
        quint64 used = 0;
    };
    static Key keyOf(const Layer& owner, const Layer& layer, int k, int n);
    void insert(Key key, const QImage& picture);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
    int m_misses = 0;
};

} // namespace render
