#pragma once
// Points seen in both photographs of a pair: what alignment fits and what
// tells dense matching where to look. Matches pass a ratio test, must be
// each other's best both ways, and must fit one epipolar geometry (a
// fundamental matrix found by RANSAC), which any pair of views of one
// scene has however the cameras stood; so the set is clean without taking
// a side on rotation, offset or depth.

#include <QImage>

#include <opencv2/core.hpp>

#include <vector>

namespace stereo {

struct Matches {
    std::vector<cv::Point2f> left, right;   // in the photographs' own pixels
    int candidates = 0;                     // pairs that passed the ratio and cross tests
};

// Fewer matches than this and a pair is not trusted: RANSAC finds a
// geometry for a dozen chance matches of two unrelated photographs.
constexpr int kMinMatches = 20;

// Both photographs the same size. Throws std::bad_alloc when memory runs
// out; an empty set when nothing matches.
Matches matchFeatures(const QImage& left, const QImage& right);

// True when the matches make no single scene: too few, or too small a
// share of the candidates fits one geometry (two unrelated photographs
// leave only chance matches).
bool unrelated(const Matches& m);

// The value below which a share (0 … 1) of the values lie; 0 for none.
double quantile(std::vector<double> values, double share);

} // namespace stereo
