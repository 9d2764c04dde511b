#pragma once
// A project as JSON: the settings and every layer in tree order with all
// its fields, image sizes and contour set. What `vemo-cli info` prints and
// what tests compare.

#include <QJsonArray>
#include <QJsonObject>

class CVemoDoc;
struct ContourSet;

// A float field as JSON: the double nearest its shortest decimal, so it prints
// as 60.12 and not as the widened 60.119998931884766, and still reads back as
// the same float.
QJsonValue jsonNumber(float v);

QJsonObject projectToJson(const CVemoDoc& doc, bool withSettings = true);
QJsonObject contourToJson(const ContourSet& set);
// Builds a contour set from the JSON shape contourToJson writes (anchors
// with id, front, side and the ids of prev, next, branch, joinTo). Null
// with *error set when the links do not form one tree.
ContourSet* contourFromJson(const QJsonObject& json, QString* error);
