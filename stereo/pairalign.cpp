/*
 * Aligns the right photograph of a pair to the left with a turn, a scale and a vertical move,
 * leaving horizontal offsets alone. alignPair centres the feature matches on the picture's centre.
 * robustRowFit then samples triples with fitRows, counts the matches each fit explains, and refits
 * twice on the best set. largestMove decides whether the correction is worth resampling for. The
 * row residuals and median disparity under the fit are reported, and warpAffine produces the new
 * right picture. AlignEdit holds the old and new right picture and depth so an alignment can be
 * applied and reverted.
 */
#include "stereo/pairalign.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <random>
#include <vector>

#include "model/layer.h"
#include "stereo/cvimage.h"
#include "stereo/featurematch.h"

namespace stereo {

namespace {

// Rows a match may be off the fit and still count as explained.
constexpr double kRowTolerancePx = 1.0;
constexpr int kRansacRounds = 600;

// The correction of the right image about its centre c: a point p moves to
// (a·(px − cx) − b·(py − cy) + cx, b·(px − cx) + a·(py − cy) + cy + ty):
// a turn and a scale, and a move up or down, never across.
struct RowFit {
    // The defaults are the identity: rowOf(p) is then p.y.
    double a = 1, b = 0, ty = 0;
    // The left row predicted for right point p in centred coordinates: the y part of the
    // correction without the cy terms.
    double rowOf(cv::Point2d p) const { return b * p.x + a * p.y + ty; }
};

// Least squares on the rows alone: left y − cy = b·(x − cx) + a·(y − cy) + ty
// for the right point (x, y). Centred coordinates in, false when degenerate.
bool fitRows(const std::vector<cv::Point2d>& right, const std::vector<double>& leftY, const std::vector<size_t>& use,
             RowFit* fit)
{
    // The columns are y, x, 1, so the solution comes out in the order a, b, ty. Three rows
    // determine it exactly, and more give least squares.
    cv::Mat a(int(use.size()), 3, CV_64F), y(int(use.size()), 1, CV_64F);
    for (size_t i = 0; i < use.size(); ++i) {
        a.at<double>(int(i), 0) = right[use[i]].y;
        a.at<double>(int(i), 1) = right[use[i]].x;
        a.at<double>(int(i), 2) = 1;
        y.at<double>(int(i), 0) = leftY[use[i]];
    }
    cv::Mat x;
    if (!cv::solve(a, y, x, cv::DECOMP_SVD))
        return false;
    fit->a = x.at<double>(0);
    fit->b = x.at<double>(1);
    fit->ty = x.at<double>(2);
    // Fits scaling by less than 0.5 or more than 2 are refused. For example, a = 0.3, b = 0 gives
    // s = 0.3.
    const double s = std::hypot(fit->a, fit->b);
    return s > 0.5 && s < 2.0;
}

std::vector<size_t> explained(const RowFit& fit, const std::vector<cv::Point2d>& right, const std::vector<double>& leftY)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < right.size(); ++i)
        if (std::abs(fit.rowOf(right[i]) - leftY[i]) <= kRowTolerancePx)
            out.push_back(i);
    return out;
}

// RANSAC over three matches, then least squares on what the best explains,
// twice so the set settles.
bool robustRowFit(const std::vector<cv::Point2d>& right, const std::vector<double>& leftY, RowFit* fit,
                  std::vector<size_t>* inliers)
{
    std::mt19937 random(7);   // the same pair always gives the same answer
    // alignPair only gets here after unrelated(m) has passed, so there are at least kMinMatches
    // points.
    std::uniform_int_distribution<size_t> pick(0, right.size() - 1);
    std::vector<size_t> best;
    for (int round = 0; round < kRansacRounds; ++round) {
        const std::vector<size_t> sample{pick(random), pick(random), pick(random)};
        RowFit f;
        // A repeated index would give two identical rows and an underdetermined fit.
        if (sample[0] == sample[1] || sample[1] == sample[2] || sample[0] == sample[2]
            || !fitRows(right, leftY, sample, &f))
            continue;
        std::vector<size_t> in = explained(f, right, leftY);
        // Only a strictly larger set replaces the best, so among equally large sets the earliest
        // found wins.
        if (in.size() > best.size())
            best = std::move(in);
    }
    // Each pass refits on the current set and then recomputes which matches the refit explains. It
    // fails as soon as the set falls below kMinInliers.
    for (int pass = 0; pass < 2; ++pass) {
        if (best.size() < size_t(kMinInliers) || !fitRows(right, leftY, best, fit))
            return false;
        best = explained(*fit, right, leftY);
    }
    *inliers = std::move(best);
    return inliers->size() >= size_t(kMinInliers);
}

// How far the correction moves the picture's farthest point.
double largestMove(const RowFit& f, double cx, double cy)
{
    double most = 0;
    // The four corners in centred coordinates. The x move uses a·px − b·py (there is no horizontal
    // term), and the y move uses rowOf. For example, with a = 1, b = 0.001, cx = 1000, cy = 750,
    // the corners move about hypot(0.75, 1) = 1.25 pixels.
    for (const cv::Point2d& p : {cv::Point2d(-cx, -cy), cv::Point2d(cx, -cy), cv::Point2d(-cx, cy), cv::Point2d(cx, cy)}) {
        const double x = f.a * p.x - f.b * p.y, y = f.rowOf(p);
        most = std::max(most, std::hypot(x - p.x, y - p.y));
    }
    return most;
}

} // namespace

Alignment alignPair(const QImage& left, const QImage& right)
{
    Alignment out;
    if (left.isNull() || right.isNull() || left.size() != right.size()) {
        out.message = QString::fromUtf8(kNotAPair);
        return out;
    }
    try {
        const Matches m = matchFeatures(left, right);
        out.matches = int(m.left.size());
        // Sets the message with the given count and returns a copy of out, which keeps the match
        // count set above.
        auto refuse = [&](int count) {
            out.message = QString::fromUtf8(kTooFewMatches).arg(count);
            return out;
        };
        if (unrelated(m))
            return refuse(out.matches);

        // For a width of 4000, cx = 1999.5, the point halfway between the two middle pixels.
        const double cx = (right.width() - 1) * 0.5, cy = (right.height() - 1) * 0.5;
        std::vector<cv::Point2d> r;
        std::vector<double> leftY;
        for (size_t i = 0; i < m.left.size(); ++i) {
            r.emplace_back(m.right[i].x - cx, m.right[i].y - cy);
            leftY.push_back(m.left[i].y - cy);
        }
        RowFit fit;
        std::vector<size_t> in;
        if (!robustRowFit(r, leftY, &fit, &in))
            return refuse(int(in.size()));
        out.inliers = int(in.size());
        // Below kNegligiblePx the fit is dropped for the identity, so the statistics describe the
        // untouched pair and the picture is passed through without resampling.
        out.changed = largestMove(fit, cx, cy) > kNegligiblePx;
        if (!out.changed)
            fit = RowFit();
        // For example, a = 0.999, b = 0.0175 gives about 1.0° and a scale of 1 / 0.99915 ≈ 1.0008.
        out.rotationDeg = std::atan2(fit.b, fit.a) * 180.0 / M_PI;
        out.scale = 1.0 / std::hypot(fit.a, fit.b);
        out.verticalPx = -fit.ty;

        std::vector<double> rows, disparities;
        for (size_t i = 0; i < r.size(); ++i) {
            rows.push_back(std::abs(fit.rowOf(r[i]) - leftY[i]));
            // Left x minus the corrected right x, both centred. The correction moves x only by the
            // turn and scale.
            disparities.push_back(m.left[i].x - cx - (fit.a * r[i].x - fit.b * r[i].y));
        }
        out.residualPx = quantile(rows, 0.5);
        out.residualP95Px = quantile(rows, 0.95);
        out.medianDisparityPx = quantile(disparities, 0.5);
        if (!out.changed) {
            out.right = right;
            out.ok = true;
            return out;
        }

        // Both pictures are ARGB32 so bgraView can wrap them, and dst keeps the right picture's
        // dots per metre.
        const QImage src = right.convertToFormat(QImage::Format_ARGB32);
        QImage dst(right.size(), QImage::Format_ARGB32);
        if (src.isNull() || dst.isNull())
            throw std::bad_alloc();
        dst.setDotsPerMeterX(right.dotsPerMeterX());
        dst.setDotsPerMeterY(right.dotsPerMeterY());
        // The centred correction expanded into pixel coordinates, source to destination: x' = a·x
        // − b·y + (cx − a·cx + b·cy), and y' is built the same way plus ty.
        const cv::Mat corrected = (cv::Mat_<double>(2, 3) << fit.a, -fit.b, cx - fit.a * cx + fit.b * cy, fit.b, fit.a,
                                   cy - fit.b * cx - fit.a * cy + fit.ty);
        // dstMat shares dst's memory and already has the output's size and type, so warpAffine
        // writes straight into dst.
        cv::Mat dstMat = bgraView(dst);
        // What the turn brings in from outside the photo is left transparent.
        cv::warpAffine(bgraView(src), dstMat, corrected, dstMat.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0, 0));
        out.right = dst;
        out.ok = true;
    } catch (const std::bad_alloc&) {
        // Partial results are discarded, and an OpenCV failure is reported with the same message
        // as running out of memory.
        out = Alignment{};
        out.message = QString::fromUtf8(kNoMemory);
    } catch (const cv::Exception&) {
        out = Alignment{};
        out.message = QString::fromUtf8(kNoMemory);
    }
    return out;
}

int depthForDisparity(double disparityPx, int imageWidth, float layerWidth, float canvasWidth)
{
    // !(canvasWidth > 0) also refuses NaN.
    if (imageWidth <= 0 || !(canvasWidth > 0))
        return 0;
    // Disparity scaled from image pixels to the layer's canvas width, then by 200 per canvas
    // width. For example, 10 pixels, image 2000, layer 1000, canvas 1000 gives 1. The clamp keeps
    // the value within int range before rounding.
    const double depth = disparityPx * double(layerWidth) / imageWidth * 200.0 / double(canvasWidth);
    return int(std::lround(std::clamp(depth, -1e6, 1e6)));
}

// Apply and revert only assign the stored values, so they can be repeated in either order.
void AlignEdit::apply() const
{
    layer->rightImage = newRight;
    layer->depth = newDepth;
}

void AlignEdit::revert() const
{
    layer->rightImage = oldRight;
    layer->depth = oldDepth;
}

// An empty string means the layer holds two same-sized pictures.
QString checkPairLayer(const Layer* layer)
{
    if (!layer || layer->leftImage.isNull() || layer->rightImage.isNull()
        || layer->leftImage.size() != layer->rightImage.size())
        return QString::fromUtf8(kNotAPair);
    return {};
}

} // namespace stereo
