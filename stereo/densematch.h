#pragma once
// Dense disparity of a rectified pair in a known range: the semi-global
// matcher both ways, kept where the two agree, the rest filled from the
// background side.
// Disparity is left x − right x of one scene point, in matching pixels.

#include <opencv2/core.hpp>

#include <atomic>
#include <functional>

#include "model/depthmap.h"

namespace stereo {

struct DisparityRange {
    int low = 0, high = 0;   // inclusive, either sign
};

// Per-pixel disparity of the left picture (CV_32F, NaN where the two
// directions disagree: occluded, off the other picture, or unsure). Both
// pictures 8-bit BGR of one size. Every left pixel is searched over the
// whole range, the picture's sides too. step(fraction) reports progress
// and returns false to stop (then an empty result).
cv::Mat consistentDisparity(const cv::Mat& left, const cv::Mat& right, DisparityRange range,
                            const std::function<bool(double)>& step);

// Every pixel of d given a value: where it has none, the farther of its
// row's nearest known neighbours (what an occlusion hides is background,
// and a pixel off the other picture's side continues what lies beside it),
// then settled over the rows around it within the region of `guide` (the
// left picture, 8-bit BGR) it belongs to.
// Smoothing the result along the left photograph's edges (a guided global
// smoother, with and without confidence weights) was measured and left
// out: on pairs with known disparity it moved depth edges and doubled the
// share of bad pixels. Returns how many pixels were known (0: d is left
// unknown).
size_t fillFromBackground(cv::Mat& d, const cv::Mat& guide);

// 255 where d (CV_32F) is NaN, else 0.
cv::Mat unknownIn(const cv::Mat& d);

// Each unknown run of a row takes the smaller (farther) of the known
// values beside it; rows with none stay unknown. Returns how many pixels
// were known.
size_t fillRowsFromBackground(cv::Mat& d);

// The grey map of a disparity field (CV_32F, every pixel known) for a
// layer whose depth per pixel of disparity is perDisparity: whole depths
// enclosing its range, the levels between exact to 1/65535. Throws
// std::bad_alloc when memory runs out.
DepthMap mapOfDisparity(const cv::Mat& d, double perDisparity);

// The semi-global matcher's own answer for the range, unfilled; the
// benchmark compares with it. NaN where it has none.
cv::Mat plainSemiGlobal(const cv::Mat& left, const cv::Mat& right, DisparityRange range);

} // namespace stereo
