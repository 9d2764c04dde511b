#include "stereo/densematch.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace stereo {

namespace {

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
constexpr int kBlock = 5;
// The two directions agree when they differ by no more than this.
constexpr float kConsistencyPx = 1.0f;

cv::Ptr<cv::StereoSGBM> matcherFor(int minDisparity, int count)
{
    const int p = 3 * kBlock * kBlock;
    return cv::StereoSGBM::create(minDisparity, count, kBlock, 8 * p, 32 * p, -1, 0, 10, 100, 2,
                                  cv::StereoSGBM::MODE_SGBM_3WAY);
}

int disparityCount(DisparityRange range)
{
    return std::max(16, (range.high - range.low + 1 + 15) / 16 * 16);
}

// Noise columns that match nothing, so the matcher searches every real
// pixel over the whole range instead of leaving a band at the side blank.
cv::Mat padded(const cv::Mat& image, int before, int after, uint32_t seed)
{
    if (before == 0 && after == 0)
        return image;
    cv::Mat out(image.rows, image.cols + before + after, image.type());
    cv::RNG rng(seed);
    rng.fill(out, cv::RNG::UNIFORM, 0, 256);
    image.copyTo(out(cv::Rect(before, 0, image.cols, image.rows)));
    return out;
}

// The matcher's disparity of `left` against `right`, in pixels, NaN where
// it found none.
cv::Mat semiGlobal(const cv::Mat& left, const cv::Mat& right, DisparityRange range)
{
    const int count = disparityCount(range);
    const int highest = range.low + count - 1;
    const int before = std::max(highest, 0), after = std::max(-range.low, 0);
    cv::Mat fixed;
    matcherFor(range.low, count)->compute(padded(left, before, after, 1), padded(right, before, after, 2), fixed);
    const short invalid = short((range.low - 1) * 16);
    cv::Mat d(left.size(), CV_32F);
    for (int y = 0; y < d.rows; ++y) {
        const short* in = fixed.ptr<short>(y) + before;
        float* out = d.ptr<float>(y);
        for (int x = 0; x < d.cols; ++x)
            out[x] = in[x] <= invalid ? kNone : in[x] / 16.0f;
    }
    return d;
}

cv::Mat flipped(const cv::Mat& m)
{
    cv::Mat out;
    cv::flip(m, out, 1);
    return out;
}

} // namespace

cv::Mat unknownIn(const cv::Mat& d)
{
    // Not d != d: OpenCV compares an array with itself as equal, NaN too.
    cv::Mat out(d.size(), CV_8U);
    for (int y = 0; y < d.rows; ++y)
        for (int x = 0; x < d.cols; ++x)
            out.at<uchar>(y, x) = std::isnan(d.at<float>(y, x)) ? 255 : 0;
    return out;
}

namespace {

// Filled values settled in two dimensions: each filled pixel takes the
// median of the values around it whose photograph colour is close to its
// own, so a fill follows the photograph's regions up and down as well as
// along the row, and one odd row does not leave a streak.
void settleAlongRegions(cv::Mat& d, const cv::Mat& unknown, const cv::Mat& guide)
{
    constexpr int kRadius = 3;
    constexpr int kColourStep = 30;   // summed over B, G and R
    const cv::Mat before = d.clone();
    std::vector<float> values;
    for (int y = 0; y < d.rows; ++y) {
        const uchar* filled = unknown.ptr<uchar>(y);
        for (int x = 0; x < d.cols; ++x) {
            if (!filled[x])
                continue;
            const cv::Vec3b c = guide.at<cv::Vec3b>(y, x);
            values.clear();
            for (int v = std::max(0, y - kRadius); v <= std::min(d.rows - 1, y + kRadius); ++v) {
                const cv::Vec3b* g = guide.ptr<cv::Vec3b>(v);
                const float* b = before.ptr<float>(v);
                for (int u = std::max(0, x - kRadius); u <= std::min(d.cols - 1, x + kRadius); ++u) {
                    const int diff = std::abs(g[u][0] - c[0]) + std::abs(g[u][1] - c[1]) + std::abs(g[u][2] - c[2]);
                    if (diff <= kColourStep)
                        values.push_back(b[u]);
                }
            }
            std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
            d.at<float>(y, x) = values[values.size() / 2];
        }
    }
}

} // namespace

size_t fillRowsFromBackground(cv::Mat& d)
{
    size_t known = 0;
    for (int y = 0; y < d.rows; ++y) {
        float* row = d.ptr<float>(y);
        int x = 0;
        while (x < d.cols) {
            if (!std::isnan(row[x])) {
                ++known;
                ++x;
                continue;
            }
            int end = x;
            while (end < d.cols && std::isnan(row[end]))
                ++end;
            const float before = x > 0 ? row[x - 1] : kNone, after = end < d.cols ? row[end] : kNone;
            const float fill = std::isnan(before) ? after : std::isnan(after) ? before : std::min(before, after);
            std::fill(row + x, row + end, fill);
            x = end;
        }
    }
    return known;
}

DepthMap mapOfDisparity(const cv::Mat& d, double perDisparity)
{
    double lo = 0, hi = 0;
    cv::minMaxLoc(d, &lo, &hi);
    const double a = hi * perDisparity, b = lo * perDisparity;   // near, far
    DepthMap map;
    map.near = int32_t(a <= b ? std::floor(a) : std::ceil(a));
    map.far = int32_t(a <= b ? std::ceil(b) : std::floor(b));
    if (map.near == map.far)
        map.far = map.near + (a <= b ? 1 : -1);
    map.picture = QImage(d.cols, d.rows, QImage::Format_Grayscale16);
    if (map.picture.isNull())
        throw std::bad_alloc();
    const double toLevel = 1.0 / (double(map.near) - double(map.far));
    for (int y = 0; y < d.rows; ++y) {
        auto* out = reinterpret_cast<quint16*>(map.picture.scanLine(y));
        const float* row = d.ptr<float>(y);
        for (int x = 0; x < d.cols; ++x) {
            const double level = std::clamp((row[x] * perDisparity - map.far) * toLevel, 0.0, 1.0);
            out[x] = quint16(std::lround(level * 65535.0));
        }
    }
    return map;
}

cv::Mat plainSemiGlobal(const cv::Mat& left, const cv::Mat& right, DisparityRange range)
{
    // As the matcher is usually run: its own window, no padding.
    const int count = disparityCount(range);
    cv::Mat fixed;
    matcherFor(range.low, count)->compute(left, right, fixed);
    const short invalid = short((range.low - 1) * 16);
    cv::Mat d(left.size(), CV_32F);
    for (int y = 0; y < d.rows; ++y)
        for (int x = 0; x < d.cols; ++x) {
            const short v = fixed.at<short>(y, x);
            d.at<float>(y, x) = v <= invalid ? kNone : v / 16.0f;
        }
    return d;
}

cv::Mat consistentDisparity(const cv::Mat& left, const cv::Mat& right, DisparityRange range,
                            const std::function<bool(double)>& step)
{
    cv::Mat d = semiGlobal(left, right, range);
    if (!step(0.5))
        return {};
    // The right picture's own disparities, by matching the mirrored pair:
    // mirrored, the right picture is the left one and the range stays.
    const cv::Mat r = flipped(semiGlobal(flipped(right), flipped(left), range));
    if (!step(1.0))
        return {};
    for (int y = 0; y < d.rows; ++y) {
        float* row = d.ptr<float>(y);
        const float* other = r.ptr<float>(y);
        for (int x = 0; x < d.cols; ++x) {
            if (std::isnan(row[x]))
                continue;
            const int xr = int(std::lround(x - row[x]));
            if (xr < 0 || xr >= d.cols || !(std::abs(other[xr] - row[x]) <= kConsistencyPx))
                row[x] = kNone;
        }
    }
    return d;
}

size_t fillFromBackground(cv::Mat& d, const cv::Mat& guide)
{
    const cv::Mat unknown = unknownIn(d);
    const size_t known = fillRowsFromBackground(d);
    if (known == 0)
        return 0;
    // Rows without a single known pixel take the nearest row that has some.
    int last = -1;
    for (int y = 0; y < d.rows; ++y) {
        if (!std::isnan(d.at<float>(y, 0)))
            last = y;
        else if (last >= 0)
            d.row(last).copyTo(d.row(y));
    }
    for (int y = d.rows - 1; y >= 0; --y)
        if (std::isnan(d.at<float>(y, 0)) && y + 1 < d.rows)
            d.row(y + 1).copyTo(d.row(y));
    settleAlongRegions(d, unknown, guide);
    return known;
}

} // namespace stereo
