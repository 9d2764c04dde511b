#include "stereo/featurematch.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>

#include <algorithm>
#include <cmath>

#include "stereo/cvimage.h"

namespace stereo {

namespace {

// Features are found on a copy no larger than this: plenty for a fit to a
// fraction of a pixel, and the time stays small for camera-sized photos.
constexpr int kDetectSide = 1280;
constexpr int kFeatures = 3000;
constexpr double kRatio = 0.8;
// The least contrast (grey levels) around a corner: low, so soft textures
// (foliage in haze, cloth, plaster) give features too; the ratio, cross
// and epipolar tests keep the set clean.
constexpr int kCornerContrast = 6;
// Epipolar distance allowed, in detection pixels.
constexpr double kEpipolarPx = 1.5;
// A real pair keeps most of its candidates on one geometry (rendered and
// real pairs keep 80 … 95 %); chance matches keep a handful whatever
// their number.
constexpr double kMinInlierShare = 0.4;

} // namespace

Matches matchFeatures(const QImage& left, const QImage& right)
{
    Matches out;
    const double scale = std::min(1.0, double(kDetectSide) / std::max(left.width(), left.height()));
    const cv::Mat gl = greyAt(left, scaledSize(left, scale)), gr = greyAt(right, scaledSize(right, scale));
    cv::Ptr<cv::ORB> orb = cv::ORB::create(kFeatures, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, kCornerContrast);
    std::vector<cv::KeyPoint> kl, kr;
    cv::Mat dl, dr;
    orb->detectAndCompute(gl, cv::noArray(), kl, dl);
    orb->detectAndCompute(gr, cv::noArray(), kr, dr);
    if (dl.rows < 2 || dr.rows < 2)
        return out;

    cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> forward;
    std::vector<cv::DMatch> backward;
    matcher.knnMatch(dl, dr, forward, 2);
    matcher.match(dr, dl, backward);
    std::vector<cv::Point2f> pl, pr;
    for (const auto& m : forward) {
        if (m.size() < 2 || m[0].distance >= kRatio * m[1].distance)
            continue;
        if (backward[size_t(m[0].trainIdx)].trainIdx != m[0].queryIdx)
            continue;
        pl.push_back(kl[size_t(m[0].queryIdx)].pt);
        pr.push_back(kr[size_t(m[0].trainIdx)].pt);
    }
    out.candidates = int(pl.size());
    if (out.candidates < kMinMatches)
        return out;
    std::vector<uchar> inlier;
    const cv::Mat f = cv::findFundamentalMat(pl, pr, cv::FM_RANSAC, kEpipolarPx, 0.999, 5000, inlier);
    if (f.empty())
        return out;
    // Pixel centres line up between the copy and the photograph.
    const auto full = [scale](cv::Point2f p) {
        return cv::Point2f(float((p.x + 0.5) / scale - 0.5), float((p.y + 0.5) / scale - 0.5));
    };
    for (size_t i = 0; i < pl.size(); ++i)
        if (inlier[i]) {
            out.left.push_back(full(pl[i]));
            out.right.push_back(full(pr[i]));
        }
    return out;
}

bool unrelated(const Matches& m)
{
    const int n = int(m.left.size());
    return n < kMinMatches || n < kMinInlierShare * m.candidates;
}

double quantile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(std::max(0.0, share) * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

} // namespace stereo
