#include "model/psdtree.h"

#include "model/names.h"
#include "psdreader/lamelo.h"

#include <algorithm>

namespace psdtree {

namespace {

constexpr int kTextBuffer = 1024;

struct Record {
    int kind = LAMELO_LAYER_PIXELS;
    int visible = 1;
    int opacity = 255;
    int parent = -1;
    int pixels = 0;
    QString name;
};

} // namespace

QString joinedName(const QString& groups, const QString& own)
{
    if (groups.isEmpty())
        return fitName(own);
    const QString joined = groups + kSeparator + own;
    if (joined.size() <= kMaxNameUnits)
        return joined;
    // Keep the end: the layer's own name and the groups nearest to it.
    QString tail = joined.right(kMaxNameUnits - 1);
    if (tail.at(0).isLowSurrogate())
        tail.remove(0, 1);
    return fitName(QStringLiteral("…") + tail);
}

std::vector<Placement> placements(int count)
{
    std::vector<Record> records(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        Record& r = records[size_t(i)];
        GetLayerInfo(i, &r.kind, &r.visible, &r.opacity, &r.parent, &r.pixels);
        char name[kTextBuffer] = {};
        GetLayerName(i, name, kTextBuffer);
        r.name = QString::fromUtf8(name);
        if (r.parent < -1 || r.parent >= count)
            r.parent = -1;
    }
    // A group's record lies above its content, so groups are met before
    // what they hold when walked from the top; each group's path, eye and
    // opacity are worked out once, from its parent's.
    std::vector<Placement> out(records.size());
    for (size_t n = records.size(); n-- > 0;) {
        const Record& r = records[n];
        Placement& p = out[n];
        const bool inGroup = r.parent >= 0 && size_t(r.parent) > n;
        const Placement* group = inGroup ? &out[size_t(r.parent)] : nullptr;
        p.container = r.kind != LAMELO_LAYER_PIXELS;
        p.pixels = r.pixels != 0 && !p.container;
        p.visible = r.visible != 0 && (!group || group->visible);
        p.opacity = group ? (std::clamp(r.opacity, 0, 255) * group->opacity + 127) / 255 : std::clamp(r.opacity, 0, 255);
        const QString groups = group ? group->name : QString();
        // A group's own name carries its path for the layers inside it; only
        // its end can show in a name, so a deep nesting keeps no more.
        p.name = r.kind == LAMELO_LAYER_GROUP
            ? (groups.isEmpty() ? r.name : groups + kSeparator + r.name).right(2 * kMaxNameUnits)
            : joinedName(groups, r.name);
    }
    return out;
}

} // namespace psdtree
