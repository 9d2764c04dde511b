#include "stereo/pairalign.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "model/layer.h"

namespace stereo {

namespace {

// Features are found on a copy no larger than this: plenty for a fit to a
// fraction of a pixel, and the time stays small for camera-sized photos.
constexpr int kDetectSide = 1600;
constexpr double kRatio = 0.75;
constexpr double kRansacPx = 2.0;

cv::Mat greyForDetection(const QImage& image, double* factor)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const int side = std::max(grey.width(), grey.height());
    *factor = 1.0;
    if (side > kDetectSide) {
        *factor = double(side) / kDetectSide;
        grey = grey.scaled(grey.size() / *factor, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (grey.isNull())
        throw std::bad_alloc();
    cv::Mat wrapped(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                    size_t(grey.bytesPerLine()));
    return wrapped.clone();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + long(mid), v.end());
    return v[mid];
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
        double fl = 1, fr = 1;
        const cv::Mat gl = greyForDetection(left, &fl);
        const cv::Mat gr = greyForDetection(right, &fr);

        cv::Ptr<cv::ORB> orb = cv::ORB::create(5000);
        std::vector<cv::KeyPoint> kl, kr;
        cv::Mat dl, dr;
        orb->detectAndCompute(gl, cv::noArray(), kl, dl);
        orb->detectAndCompute(gr, cv::noArray(), kr, dr);

        std::vector<cv::Point2f> pl, pr;
        if (!dl.empty() && !dr.empty() && kl.size() >= 2 && kr.size() >= 2) {
            cv::BFMatcher matcher(cv::NORM_HAMMING);
            std::vector<std::vector<cv::DMatch>> knn;
            matcher.knnMatch(dr, dl, knn, 2);
            for (const auto& m : knn) {
                if (m.size() < 2 || m[0].distance >= kRatio * m[1].distance)
                    continue;
                const cv::Point2f a = kl[size_t(m[0].trainIdx)].pt, b = kr[size_t(m[0].queryIdx)].pt;
                pl.emplace_back(float(a.x * fl), float(a.y * fl));
                pr.emplace_back(float(b.x * fr), float(b.y * fr));
            }
        }
        out.matches = int(pl.size());
        auto refuse = [&](int count) {
            out.message = QString::fromUtf8(kTooFewMatches).arg(count);
            out.ok = false;
            return out;
        };
        if (out.matches < kMinInliers)
            return refuse(out.matches);

        // Right to left: [a −b tx; b a ty], a rotation, a scale and a move.
        std::vector<uchar> inlierMask;
        const cv::Mat m = cv::estimateAffinePartial2D(pr, pl, inlierMask, cv::RANSAC, kRansacPx * std::max(fl, 1.0));
        out.inliers = int(std::count(inlierMask.begin(), inlierMask.end(), uchar(1)));
        if (m.empty() || out.inliers < kMinInliers)
            return refuse(out.inliers);
        const double a = m.at<double>(0, 0), b = m.at<double>(1, 0), ty = m.at<double>(1, 2);
        const double s = std::hypot(a, b);
        if (!(s > 0.5 && s < 2.0))
            return refuse(out.inliers);

        // Keep the centre's column where it was: the move across is the
        // disparity of the scene, not a fault of the camera.
        const double cx = (right.width() - 1) * 0.5, cy = (right.height() - 1) * 0.5;
        const double tx = cx - (a * cx - b * cy);
        cv::Mat corrected = (cv::Mat_<double>(2, 3) << a, -b, tx, b, a, ty);
        out.rotationDeg = std::atan2(b, a) * 180.0 / M_PI;
        out.scale = 1.0 / s;
        out.verticalPx = cy - (b * cx + a * cy + ty);

        std::vector<double> rows, disparities;
        for (size_t i = 0; i < pl.size(); ++i) {
            if (!inlierMask[i])
                continue;
            const double x = a * pr[i].x - b * pr[i].y + tx, y = b * pr[i].x + a * pr[i].y + ty;
            rows.push_back(std::abs(double(pl[i].y) - y));
            disparities.push_back(double(pl[i].x) - x);
        }
        out.residualPx = median(rows);
        out.medianDisparityPx = median(disparities);

        const QImage src = right.convertToFormat(QImage::Format_ARGB32);
        QImage dst(right.size(), QImage::Format_ARGB32);
        if (src.isNull() || dst.isNull())
            throw std::bad_alloc();
        dst.setDotsPerMeterX(right.dotsPerMeterX());
        dst.setDotsPerMeterY(right.dotsPerMeterY());
        const cv::Mat srcMat(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                             size_t(src.bytesPerLine()));
        cv::Mat dstMat(dst.height(), dst.width(), CV_8UC4, dst.bits(), size_t(dst.bytesPerLine()));
        // What the turn brings in from outside the photo is left transparent.
        cv::warpAffine(srcMat, dstMat, corrected, dstMat.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0, 0));
        out.right = dst;
        out.ok = true;
    } catch (const std::bad_alloc&) {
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
    if (imageWidth <= 0 || !(canvasWidth > 0))
        return 0;
    const double depth = disparityPx * double(layerWidth) / imageWidth * 200.0 / double(canvasWidth);
    return int(std::lround(std::clamp(depth, -1e6, 1e6)));
}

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

QString checkPairLayer(const Layer* layer)
{
    if (!layer || layer->leftImage.isNull() || layer->rightImage.isNull()
        || layer->leftImage.size() != layer->rightImage.size())
        return QString::fromUtf8(kNotAPair);
    return {};
}

} // namespace stereo
