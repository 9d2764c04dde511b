#pragma once
// The project holds two levels of layers, a PSD any depth of groups. Each
// PSD layer becomes a sub-layer of the one group the import makes, and keeps
// what its groups meant for it: their names before its own ("外/内/脸"), and
// hidden or half-transparent when a group around it is.

#include <QString>

#include <vector>

namespace psdtree {

struct Placement {
    QString name;          // group names and the layer's own, joined by '/'
    bool visible = true;   // its own eye and every group's around it
    int opacity = 255;     // its own, times every group's around it, 0..255
    bool pixels = false;   // a pixel layer with pixels to hand out
    bool container = false; // a group, its end marker or an adjustment layer
};

// Separates the group names of a placement's name.
constexpr QChar kSeparator = QLatin1Char('/');

// One placement per layer record of the PSD file open in the reader, in the
// reader's order. Linear in the number of records however deep the groups.
std::vector<Placement> placements(int count);

// The layer's name after its groups', cut at the front to what the files
// carry, so that the layer's own name survives a deep nesting.
QString joinedName(const QString& groups, const QString& own);

} // namespace psdtree
