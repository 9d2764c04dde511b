/*
 * Hands QImage pictures to OpenCV, either as a header over the picture's own bytes or as a
 * converted, resized copy. convertedAt first converts to premultiplied ARGB32, which meets
 * bgraView's format rule and gives transparent pixels zero colour.
 */
#include "stereo/cvimage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <new>

namespace stereo {

cv::Size scaledSize(const QImage& picture, double scale)
{
    return {std::max(1, int(std::lround(picture.width() * scale))), std::max(1, int(std::lround(picture.height() * scale)))};
}

cv::Mat bgraView(const QImage& picture)
{
    return cv::Mat(picture.height(), picture.width(), CV_8UC4, const_cast<uchar*>(picture.constBits()),
                   size_t(picture.bytesPerLine()));
}

namespace {

cv::Mat convertedAt(const QImage& picture, cv::Size size, int code)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (argb.isNull())
        throw std::bad_alloc();
    const cv::Mat bgra = bgraView(argb);
    cv::Mat small;
    if (size == bgra.size())
        small = bgra;
    else
        cv::resize(bgra, small, size, 0, 0, cv::INTER_AREA);
    // cvtColor writes new memory, so the result does not point into the temporary argb image.
    cv::Mat out;
    cv::cvtColor(small, out, code);
    return out;
}

} // namespace

cv::Mat bgrAt(const QImage& picture, cv::Size size)
{
    return convertedAt(picture, size, cv::COLOR_BGRA2BGR);
}

cv::Mat greyAt(const QImage& picture, cv::Size size)
{
    return convertedAt(picture, size, cv::COLOR_BGRA2GRAY);
}

} // namespace stereo
