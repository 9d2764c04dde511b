#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

class CVemoDoc;

// A project with a two-level tree, images on both sides, a contour with a
// branch and a join, and spans.
void buildRichProject(CVemoDoc& doc);
QImage patternImage(int w, int h, int seed);
QByteArray projectBytes(const CVemoDoc& doc);
// True when both projects hold the same fields, links and pixels.
::testing::AssertionResult sameProject(const CVemoDoc& a, const CVemoDoc& b);
