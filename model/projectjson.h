#pragma once
// A project as JSON: the settings and every layer in tree order with all
// its fields, image sizes and contour set. What `vemo-cli info` prints and
// what tests compare.

#include <QJsonArray>
#include <QJsonObject>

class CVemoDoc;
struct ContourSet;

QJsonObject projectToJson(const CVemoDoc& doc, bool withSettings = true);
QJsonObject contourToJson(const ContourSet& set);
// Builds a contour set from the JSON shape contourToJson writes (anchors
// with id, front, side and the ids of prev, next, branch, joinTo). Null
// with *error set when the links do not form one tree.
ContourSet* contourFromJson(const QJsonObject& json, QString* error);
