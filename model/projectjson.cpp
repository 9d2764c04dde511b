/*
 * Turns a document into JSON and reads a contour set back. projectToJson walks the top layers by
 * next, and layerJson recurses through each layer's children. imageJson, jsonNumber and
 * contourToJson render the pictures, the floats and the anchor trees. contourFromJson reverses
 * contourToJson: it rebuilds the anchors from their ids and checks that their links form one tree
 * before it hands over the set, which the caller then owns.
 */
#include "model/projectjson.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "model/imaging.h"
#include "model/vemodoc.h"

namespace {

QJsonValue imageJson(const QImage& image, const EncodedPicture& encoded)
{
    if (image.isNull()) {
        // A picture read for its size only: what its header says, and the
        // resolution a decoded picture would have had.
        if (encoded.key != 0 || encoded.size.isEmpty())
            return QJsonValue::Null;
        // The 1x1 probe only carries the header's resolution into img::dpiX / dpiY, so a size-only
        // picture reports its DPI the same way as a decoded one. When either axis is not positive,
        // the probe keeps QImage's default resolution.
        QImage probe(1, 1, QImage::Format_ARGB32);
        if (encoded.dotsPerMeterX > 0 && encoded.dotsPerMeterY > 0) {
            probe.setDotsPerMeterX(encoded.dotsPerMeterX);
            probe.setDotsPerMeterY(encoded.dotsPerMeterY);
        }
        // DPI is rounded to two decimals: 299.9987 becomes qRound(29999.87) = 30000, then 300.
        return QJsonObject{{"width", encoded.size.width()},
                           {"height", encoded.size.height()},
                           {"dpiX", qRound(img::dpiX(probe) * 100) / 100.0},
                           {"dpiY", qRound(img::dpiY(probe) * 100) / 100.0}};
    }
    return QJsonObject{{"width", image.width()},
                       {"height", image.height()},
                       {"dpiX", qRound(img::dpiX(image) * 100) / 100.0},
                       {"dpiY", qRound(img::dpiY(image) * 100) / 100.0}};
}

// A missing link is written as -1, which contourFromJson reads back as no link, since it refuses
// negative anchor ids.
int idOf(const Anchor* a) { return a ? a->id : -1; }

QJsonObject layerJson(const Layer& l)
{
    QJsonObject o{{"name", l.name},
                  {"ownerName", l.ownerName},
                  {"visible", l.visible},
                  {"kind", int(l.kind)},
                  {"x", jsonNumber(l.x)},
                  {"y", jsonNumber(l.y)},
                  {"width", jsonNumber(l.width)},
                  {"height", jsonNumber(l.height)},
                  {"depth", l.depth},
                  {"leftImage", imageJson(l.leftImage, l.leftEncoded)},
                  {"rightImage", imageJson(l.rightImage, l.rightEncoded)},
                  {"spanCount", l.spanCount()}};
    o["contour"] = l.contour ? QJsonValue(contourToJson(*l.contour)) : QJsonValue::Null;
    // A picture read for its size only has a null map but a header size. In that case width,
    // height and bits come from the header.
    const bool sizeOnly = l.depthMap.isNull() && !l.depthMap.headerSize.isEmpty();
    if (!l.depthMap.isNull() || sizeOnly)
        o["depthMap"] = QJsonObject{{"width", sizeOnly ? l.depthMap.headerSize.width() : l.depthMap.picture.width()},
                                    {"height", sizeOnly ? l.depthMap.headerSize.height() : l.depthMap.picture.height()},
                                    {"bits", sizeOnly ? l.depthMap.headerBits : l.depthMap.picture.depth()},
                                    {"near", l.depthMap.near},
                                    {"far", l.depthMap.far}};
    QJsonArray children;
    for (const Layer* sub = l.firstChild; sub; sub = sub->next)
        children.append(layerJson(*sub));
    // subLayers appears only on a layer with an owner name or with children, so an owned layer
    // without children gets an empty array.
    if (!l.ownerName.isEmpty() || l.firstChild)
        o["subLayers"] = children;
    return o;
}

} // namespace

QJsonValue jsonNumber(float v)
{
    if (!std::isfinite(v))
        return double(v);   // JSON has no such numbers: they print as null
    char text[32];
    // to_chars without a precision writes the shortest text that reads back as the same float. For
    // example 60.12f gives "60.12", which from_chars parses into the double 60.12.
    const auto written = std::to_chars(text, text + sizeof text, v);
    double shortest = v;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

QJsonObject contourToJson(const ContourSet& set)
{
    QJsonArray anchors;
    // Anchors are listed in pre-order from the root, so the root comes first, which is the anchor
    // contourFromJson takes as the root.
    forEachPreOrder(set.root, [&](Anchor* a) {
        anchors.append(QJsonObject{{"id", a->id},
                                   {"front", QJsonArray{jsonNumber(a->frontX), jsonNumber(a->frontY)}},
                                   {"side", QJsonArray{jsonNumber(a->sideX), jsonNumber(a->sideY)}},
                                   {"prev", idOf(a->prev)},
                                   {"next", idOf(a->next)},
                                   {"branch", idOf(a->branch)},
                                   {"joinTo", idOf(a->joinTo)}});
    });
    return QJsonObject{{"anchorCount", set.anchorCount}, {"nextId", set.nextId}, {"anchors", anchors}};
}

QJsonObject projectToJson(const CVemoDoc& doc, bool withSettings)
{
    QJsonObject o;
    if (withSettings) {
        o["projectName"] = doc.projectName;
        o["canvasWidth"] = jsonNumber(doc.canvasWidth);
        o["canvasHeight"] = jsonNumber(doc.canvasHeight);
        o["lpi"] = jsonNumber(doc.lpi);
        o["unit"] = doc.unit;
    }
    QJsonArray layers;
    for (const Layer* top = doc.firstLayer; top; top = top->next)
        layers.append(layerJson(*top));
    o["layers"] = layers;
    return o;
}

ContourSet* contourFromJson(const QJsonObject& json, QString* error)
{
    const QJsonArray list = json.value("anchors").toArray();
    auto set = std::make_unique<ContourSet>();
    std::unordered_map<int, Anchor*> byId;
    std::vector<std::pair<Anchor*, QJsonObject>> entries;
    int maxId = -1;
    // First pass: one anchor per entry. A missing id reads as -1 and is refused like a duplicate.
    // Missing side coordinates default to the front ones.
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QJsonArray f = o.value("front").toArray(), s = o.value("side").toArray();
        auto* a = new Anchor;
        a->id = o.value("id").toInt(-1);
        a->frontX = float(f.at(0).toDouble());
        a->frontY = float(f.at(1).toDouble());
        a->sideX = float(s.at(0).toDouble(a->frontX));
        a->sideY = float(s.at(1).toDouble(a->frontY));
        entries.emplace_back(a, o);
        // The anchor is already in entries at this check, so the cleanup frees it along with the
        // earlier ones.
        if (a->id < 0 || byId.count(a->id)) {
            for (auto& e : entries)
                delete e.first;
            if (error)
                *error = QStringLiteral("anchor ids must be unique and not negative");
            return nullptr;
        }
        byId[a->id] = a;
        maxId = std::max(maxId, a->id);
    }
    // Ids that name no anchor, -1 included, resolve to no link.
    auto find = [&](const QJsonObject& o, const char* key) -> Anchor* {
        auto it = byId.find(o.value(key).toInt(-1));
        return it == byId.end() ? nullptr : it->second;
    };
    std::unordered_map<Anchor*, int> parents;
    bool ok = true;
    for (auto& [a, o] : entries) {
        a->next = find(o, "next");
        a->branch = find(o, "branch");
        a->joinTo = find(o, "joinTo");
        for (Anchor* child : {a->next, a->branch})
            if (child) {
                // Once ok is false, the short-circuit stops counting. The check fails for a child
                // with a second parent, including one anchor set as both next and branch of the
                // same parent, and for the first anchor appearing as anyone's child.
                ok = ok && ++parents[child] == 1 && child != entries.front().first;
                child->prev = a;
            }
    }
    // One tree from the first anchor: every other anchor has one parent and is reached.
    int reached = 0;
    // The walk runs only when every anchor has at most one parent and the first has none, so it
    // cannot loop. Unreached anchors, such as a separate chain or a ring, make the count fall
    // short: for example, 2 reached against 3 entries.
    if (ok && !entries.empty()) {
        reached = 0;
        forEachPreOrder(entries.front().first, [&](Anchor*) { ++reached; });
    }
    if (!ok || reached != int(entries.size())) {
        for (auto& e : entries)
            delete e.first;
        if (error)
            *error = QStringLiteral("the anchors' next and branch links do not form one tree from the first anchor");
        return nullptr;
    }
    // An empty anchor list passes both checks and yields a set with no root and a count of zero.
    set->root = entries.empty() ? nullptr : entries.front().first;
    set->anchorCount = int(entries.size());
    // nextId is lifted above every id read, so new anchors never reuse one. For example, a stored
    // 3 with ids up to 7 gives 8.
    set->nextId = std::max(json.value("nextId").toInt(0), maxId + 1);
    return set.release();
}
