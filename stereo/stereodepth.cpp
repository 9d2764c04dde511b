#include "stereo/stereodepth.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "stereo/cvimage.h"
#include "stereo/densematch.h"
#include "stereo/featurematch.h"

namespace stereo {

namespace {

// Features miss what has no texture or is small (a thin pole, a plain
// wall, the nearest leaves), so the range is found in two steps: the
// features say roughly where the pair lies, a quick dense match of a small
// copy searched far around that says where it all lies, and the range is
// what either saw, widened a little.
constexpr double kFeatureShare = 0.02;   // matches left out at either end
constexpr int kCoarseSide = 320;         // the small copy's long side
constexpr double kCoarseShare = 0.003;   // pixels of the small copy left out at either end
constexpr double kRangeMargin = 0.1;     // of the span, on either side
constexpr double kRangeMarginPx = 6;     // and this, in pixels of the picture
constexpr double kMinKnownShare = 0.1;

// The scale (at most 1) at which a pair w × h searched over `span` pixels
// of disparity costs kCellsPerPass: cost grows with the cube of the scale.
double matchingScale(int w, int h, double span)
{
    const double cells = (double(w) + span) * double(h) * std::max(16.0, span);
    return std::min(1.0, std::cbrt(kCellsPerPass / cells));
}

// Where the pair's disparities lie, in picture pixels, from the features'
// rough range; empty (low > high) when the small copy matched nothing.
std::pair<double, double> denseRange(const QImage& left, const QImage& right, double lowest, double highest)
{
    const double scale = std::min(1.0, double(kCoarseSide) / std::max(left.width(), left.height()));
    const cv::Size size = scaledSize(left, scale);
    const double sx = double(size.width) / left.width();
    const double widen = (highest - lowest) / 2 + left.width() / 6.0;
    const DisparityRange window{int(std::floor((lowest - widen) * sx)), int(std::ceil((highest + widen) * sx))};
    const cv::Mat d = consistentDisparity(bgrAt(left, size), bgrAt(right, size), window, [](double) { return true; });
    std::vector<double> values;
    for (int y = 0; y < d.rows; ++y)
        for (int x = 0; x < d.cols; ++x)
            if (!std::isnan(d.at<float>(y, x)))
                values.push_back(d.at<float>(y, x) / sx);
    if (values.size() < size_t(d.total() / 20))
        return {1, 0};
    return {quantile(values, kCoarseShare), quantile(values, 1 - kCoarseShare)};
}

} // namespace

double depthPerDisparity(int width, double rectWidth, float canvasWidth)
{
    // A pixel with disparity p (left x − right x) moves by −p in the right
    // view: −p × rectWidth / width inches, which is depth × canvasWidth / 200.
    return -rectWidth * 200.0 / (double(width) * double(canvasWidth));
}

PairDepth depthFromPair(const QImage& left, const QImage& right, double rectWidth, float canvasWidth,
                        const DepthOptions& options)
{
    PairDepth out;
    auto refuse = [&out](Refusal why, const char* text) {
        out.map = DepthMap();
        out.refusal = why;
        out.message = QString::fromUtf8(text);
        return out;
    };
    auto report = [&options](double fraction) {
        if (options.progress)
            options.progress(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
        return !(options.cancel && options.cancel->load());
    };
    if (left.isNull() || right.isNull() || left.size() != right.size() || !(std::abs(rectWidth) > 0)
        || !(canvasWidth > 0))
        return refuse(Refusal::NoPair, kNoPair);
    try {
        if (!report(0))
            return refuse(Refusal::Cancelled, kNoMatch);
        const Matches m = matchFeatures(left, right);
        out.matches = int(m.left.size());
        if (unrelated(m))
            return refuse(Refusal::TooFewMatches, kFewFeatures);
        std::vector<double> dx, dy;
        for (size_t i = 0; i < m.left.size(); ++i) {
            dx.push_back(double(m.left[i].x) - m.right[i].x);
            dy.push_back(std::abs(double(m.left[i].y) - m.right[i].y));
        }
        out.rowErrorPx = quantile(dy, 0.5);
        out.notRectified = out.rowErrorPx > kRectifiedRowPx;
        double lowest = quantile(dx, kFeatureShare), highest = quantile(dx, 1 - kFeatureShare);
        const auto [denseLow, denseHigh] = denseRange(left, right, lowest, highest);
        if (denseLow <= denseHigh) {
            lowest = std::min(lowest, denseLow);
            highest = std::max(highest, denseHigh);
        }
        const double margin = kRangeMargin * (highest - lowest) + kRangeMarginPx;
        out.lowDisparityPx = lowest - margin;
        out.highDisparityPx = highest + margin;
        if (!report(0.15))
            return refuse(Refusal::Cancelled, kNoMatch);

        const double scale = matchingScale(left.width(), left.height(), out.highDisparityPx - out.lowDisparityPx);
        const cv::Size size = scaledSize(left, scale);
        const double sx = double(size.width) / left.width();
        const DisparityRange range{int(std::floor(out.lowDisparityPx * sx)), int(std::ceil(out.highDisparityPx * sx))};
        const cv::Mat l = bgrAt(left, size), r = bgrAt(right, size);
        cv::Mat d = consistentDisparity(l, r, range, [&](double f) { return report(0.2 + 0.65 * f); });
        if (d.empty())
            return refuse(Refusal::Cancelled, kNoMatch);
        // Too few pixels both directions agree on: a plain or repetitive
        // picture, nothing to build a map on.
        if (fillFromBackground(d, l) < d.total() * kMinKnownShare)
            return refuse(Refusal::NoMatch, kNoMatch);
        if (!report(0.95))
            return refuse(Refusal::Cancelled, kNoMatch);
        out.map = mapOfDisparity(d, depthPerDisparity(size.width, rectWidth, canvasWidth));
        out.matchedSize = QSize(size.width, size.height);
        report(1);
        return out;
    } catch (const std::bad_alloc&) {
        return refuse(Refusal::NoMemory, kNoMemory);
    } catch (const cv::Exception& e) {
        // OpenCV reports running out of memory as its own exception.
        return refuse(e.code == cv::Error::StsNoMem ? Refusal::NoMemory : Refusal::NoMatch,
                      e.code == cv::Error::StsNoMem ? kNoMemory : kNoMatch);
    }
}

} // namespace stereo
