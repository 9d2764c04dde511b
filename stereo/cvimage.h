#pragma once
// Photographs handed to OpenCV: 8-bit copies at the size matching works at.
// Only stereo/ sees OpenCV; these are the one way pictures cross over.

#include <QImage>

#include <opencv2/core.hpp>

namespace stereo {

// The size `scale` times the picture's, at least one pixel each way.
cv::Size scaledSize(const QImage& picture, double scale);

// An 8-bit BGR or grey copy of the picture resampled to `size` (area
// averaging when smaller); transparent parts count as black. Throws
// std::bad_alloc when memory runs out.
cv::Mat bgrAt(const QImage& picture, cv::Size size);
cv::Mat greyAt(const QImage& picture, cv::Size size);

// The picture's pixels as a 4-channel header over its own memory (BGRA);
// the picture must be Format_ARGB32 or Format_ARGB32_Premultiplied.
cv::Mat bgraView(const QImage& picture);

} // namespace stereo
