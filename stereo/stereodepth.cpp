#include "stereo/stereodepth.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace stereo {

namespace {

// The picture as 8-bit BGR at the matching size (transparent parts black).
cv::Mat matchPicture(const QImage& picture, cv::Size size)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const cv::Mat bgra(argb.height(), argb.width(), CV_8UC4, const_cast<uchar*>(argb.constBits()),
                       size_t(argb.bytesPerLine()));
    cv::Mat bgr, out;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::resize(bgr, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

// Pixels without a match lie behind an edge in the right photograph (or
// off its side), so they take the farther (smaller) disparity of their row
// neighbours; rows without any match take the nearest row that has one.
bool fillUnmatched(cv::Mat& d)
{
    std::vector<bool> rowHasMatch(size_t(d.rows), false);
    for (int y = 0; y < d.rows; ++y) {
        float* row = d.ptr<float>(y);
        int x = 0;
        while (x < d.cols) {
            if (!std::isnan(row[x])) {
                rowHasMatch[size_t(y)] = true;
                ++x;
                continue;
            }
            int end = x;
            while (end < d.cols && std::isnan(row[end]))
                ++end;
            const float before = x > 0 ? row[x - 1] : std::numeric_limits<float>::quiet_NaN();
            const float after = end < d.cols ? row[end] : std::numeric_limits<float>::quiet_NaN();
            const float fill = std::isnan(before) ? after : std::isnan(after) ? before : std::min(before, after);
            if (!std::isnan(fill))
                std::fill(row + x, row + end, fill);
            x = end;
        }
    }
    int last = -1;
    for (int y = 0; y < d.rows; ++y)
        if (rowHasMatch[size_t(y)])
            last = y;
    if (last < 0)
        return false;
    // Down then up from the matched rows.
    int previous = -1;
    for (int y = 0; y < d.rows; ++y) {
        if (rowHasMatch[size_t(y)])
            previous = y;
        else if (previous >= 0)
            d.row(previous).copyTo(d.row(y));
    }
    int next = -1;
    for (int y = d.rows - 1; y >= 0; --y) {
        if (rowHasMatch[size_t(y)])
            next = y;
        else if (next >= 0 && std::isnan(d.at<float>(y, 0)))
            d.row(next).copyTo(d.row(y));
    }
    return true;
}

// The value below which a share of the disparities lie: a few stray
// matches should not stretch the whole map.
float quantile(const cv::Mat& d, double share)
{
    std::vector<float> values;
    values.reserve(d.total() / 16 + 1);
    for (int y = 0; y < d.rows; y += 4)
        for (int x = 0; x < d.cols; x += 4)
            values.push_back(d.at<float>(y, x));
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

} // namespace

DepthMap depthFromPair(const QImage& left, const QImage& right, double rectWidth, float canvasWidth, QString* message)
{
    auto refuse = [message](const char* text) {
        if (message)
            *message = QString::fromUtf8(text);
        return DepthMap();
    };
    if (left.isNull() || right.isNull() || !(std::abs(rectWidth) > 0) || !(canvasWidth > 0))
        return refuse(kNoPair);
    const double scale = std::min(1.0, double(kMaxMatchSide) / std::max(left.width(), left.height()));
    const cv::Size size(std::max(16, int(std::lround(left.width() * scale))),
                        std::max(16, int(std::lround(left.height() * scale))));
    try {
        const cv::Mat l = matchPicture(left, size), r = matchPicture(right, size);
        // Either sign: a pair may be set behind or in front of the screen.
        const int range = std::max(16, (size.width / 8 + 15) / 16 * 16);
        const int minDisparity = -range / 2;
        const int block = 5;
        cv::Ptr<cv::StereoSGBM> matcher =
            cv::StereoSGBM::create(minDisparity, range, block, 8 * 3 * block * block, 32 * 3 * block * block, 1, 0, 10,
                                   100, 2, cv::StereoSGBM::MODE_SGBM_3WAY);
        cv::Mat fixed;
        matcher->compute(l, r, fixed);
        cv::Mat d(fixed.size(), CV_32F);
        const short invalid = short((minDisparity - 1) * 16);
        for (int y = 0; y < d.rows; ++y)
            for (int x = 0; x < d.cols; ++x) {
                const short v = fixed.at<short>(y, x);
                d.at<float>(y, x) = v <= invalid ? std::numeric_limits<float>::quiet_NaN() : v / 16.0f;
            }
        if (!fillUnmatched(d))
            return refuse(kNoMatch);
        cv::medianBlur(d, d, 5);

        // A pixel with disparity dp (left x − right x, matching pixels) moves
        // by −dp in the right view: −dp × rectWidth / width inches, which is
        // depth × canvasWidth / 200.
        const double depthPerDisparity = -rectWidth * 200.0 / (double(size.width) * canvasWidth);
        const float dNear = quantile(d, 0.995), dFar = quantile(d, 0.005);
        const double a = dNear * depthPerDisparity, b = dFar * depthPerDisparity;
        // Whole depths that hold the range, so the levels between are exact.
        DepthMap map;
        map.near = int32_t(a <= b ? std::floor(a) : std::ceil(a));
        map.far = int32_t(a <= b ? std::ceil(b) : std::floor(b));
        if (map.near == map.far)
            map.far = map.near + (a <= b ? 1 : -1);
        map.picture = QImage(size.width, size.height, QImage::Format_Grayscale16);
        if (map.picture.isNull())
            return refuse(kNoMemory);
        const double toLevel = 1.0 / (double(map.near) - double(map.far));
        for (int y = 0; y < d.rows; ++y) {
            auto* out = reinterpret_cast<quint16*>(map.picture.scanLine(y));
            const float* row = d.ptr<float>(y);
            for (int x = 0; x < d.cols; ++x) {
                const double level = std::clamp((row[x] * depthPerDisparity - map.far) * toLevel, 0.0, 1.0);
                out[x] = quint16(std::lround(level * 65535.0));
            }
        }
        return map;
    } catch (const cv::Exception&) {
        return refuse(kNoMatch);
    } catch (const std::bad_alloc&) {
        return refuse(kNoMemory);
    }
}

} // namespace stereo
