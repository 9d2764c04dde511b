// Pair alignment, measured independently of the aligner by phase
// correlation of patches across the picture.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "model/layer.h"
#include "model/projectfile.h"
#include "model/vemodoc.h"
#include "stereo/pairalign.h"
#include "tests/cli/cli_runner.h"

namespace {

constexpr int kW = 900, kH = 600;
constexpr double kDisparity = 20;   // the right view sees the scene this far to the left

// Shapes of every size and colour over noise: texture everywhere.
QImage scene()
{
    QImage image(kW, kH, QImage::Format_ARGB32);
    QRandomGenerator rng(22);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int v = 90 + int(rng.bounded(60));
            image.setPixel(x, y, qRgb(v, v + 10, v - 20));
        }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 500; ++i) {
        p.setPen(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
        p.setBrush(QColor::fromRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
        const QRect r(rng.bounded(kW), rng.bounded(kH), 6 + rng.bounded(60), 6 + rng.bounded(60));
        if (i % 2)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    return image;
}

cv::Mat wrap(const QImage& image) { return cv::Mat(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()), size_t(image.bytesPerLine())); }

// The right camera's view of the left scene turned, scaled and lowered
// about the picture's centre, and the scene `disparity` further left.
QImage cameraView(const QImage& left, double degrees, double scale, double down, double disparity)
{
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f((kW - 1) * 0.5f, (kH - 1) * 0.5f), degrees, scale);
    m.at<double>(0, 2) -= disparity;
    m.at<double>(1, 2) += down;
    QImage out(left.size(), QImage::Format_ARGB32);
    cv::Mat dst = wrap(out);
    cv::warpAffine(wrap(left), dst, m, dst.size(), cv::INTER_CUBIC, cv::BORDER_REFLECT);
    return out;
}

// The left scene seen by a right camera moved sideways, turned by
// degrees and shifted down by pixels.
QImage rightOf(const QImage& left, double degrees, double down)
{
    return cameraView(left, degrees, 1.0, down, kDisparity);
}

cv::Mat greyPatch(const QImage& image, const cv::Rect& r)
{
    cv::Mat grey, f;
    cv::cvtColor(wrap(image)(r), grey, cv::COLOR_BGRA2GRAY);
    grey.convertTo(f, CV_64F);
    return f;
}

// Shifts of right against left in a 3 × 5 grid of patches away from the edges.
std::vector<cv::Point2d> patchShifts(const QImage& left, const QImage& right)
{
    std::vector<cv::Point2d> out;
    cv::Mat window;
    cv::createHanningWindow(window, cv::Size(128, 128), CV_64F);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) {
            const cv::Rect r(60 + col * 150, 60 + row * 170, 128, 128);
            out.push_back(cv::phaseCorrelate(greyPatch(left, r), greyPatch(right, r), window));
        }
    return out;
}

TEST(PairAlignment, TurnedAndLoweredRightImageComesBackOntoTheRows)
{
    const QImage left = scene();
    const QImage right = rightOf(left, 1.0, 12.0);

    // The measure sees the fault before the alignment: rows off by 12 ± 6.
    double worst = 0;
    for (const cv::Point2d& s : patchShifts(left, right))
        worst = std::max(worst, std::abs(s.y));
    ASSERT_GT(worst, 10.0);

    const stereo::Alignment a = stereo::alignPair(left, right);
    ASSERT_TRUE(a.ok) << a.message.toStdString();
    EXPECT_GE(a.inliers, stereo::kMinInliers);
    EXPECT_NEAR(a.verticalPx, 12.0, 0.5);
    EXPECT_NEAR(a.rotationDeg, 1.0, 0.05);
    EXPECT_NEAR(a.scale, 1.0, 0.005);
    EXPECT_LT(a.residualPx, 0.5);
    EXPECT_NEAR(a.medianDisparityPx, kDisparity, 1.0);
    ASSERT_EQ(a.right.size(), left.size());

    const std::vector<cv::Point2d> after = patchShifts(left, a.right);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_LE(std::abs(after[i].y), 1.5) << "patch " << i;
        // Depth stays: every patch still sees the disparity.
        EXPECT_NEAR(std::abs(after[i].x), kDisparity, 1.5) << "patch " << i;
    }
}

TEST(PairAlignment, LeavesAPairOnItsRowsAsItIs)
{
    // Depth of many sizes across the picture: a fit that counted the
    // horizontal disparity as error would turn and scale this pair.
    const QImage left = scene();
    QImage right(left.size(), QImage::Format_ARGB32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int disparity = 10 + (x / 150) * 9 + (y / 200) * 5;   // steps of depth
            right.setPixel(x, y, left.pixel(std::min(kW - 1, x + disparity), y));
        }
    const stereo::Alignment a = stereo::alignPair(left, right);
    ASSERT_TRUE(a.ok) << a.message.toStdString();
    EXPECT_FALSE(a.changed);
    EXPECT_EQ(a.right, right) << "not resampled";
    EXPECT_EQ(a.verticalPx, 0.0);
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_LT(a.residualPx, 0.3);
    EXPECT_LT(a.residualP95Px, 1.0);
}

TEST(PairAlignment, TurnScaleAndShiftComeBackOntoTheRowsOverAllMatches)
{
    const QImage left = scene();
    const QImage right = cameraView(left, 2.0, 1.02, 20.0, 15.0);
    const stereo::Alignment a = stereo::alignPair(left, right);
    ASSERT_TRUE(a.ok) << a.message.toStdString();
    EXPECT_TRUE(a.changed);
    EXPECT_NEAR(a.rotationDeg, 2.0, 0.05);
    EXPECT_NEAR(a.scale, 1.02, 0.003);
    // The centre of the right picture shows the left point the inverse motion
    // gives: (cos 2° × 20 − sin 2° × 15) / 1.02 rows higher.
    const double t = 2.0 * M_PI / 180;
    EXPECT_NEAR(a.verticalPx, (std::cos(t) * 20.0 - std::sin(t) * 15.0) / 1.02, 0.3);
    // Over every match of the scene, not only those the fit kept.
    EXPECT_LE(a.residualPx, 0.5);
    EXPECT_LE(a.residualP95Px, 2.0);
    for (const cv::Point2d& s : patchShifts(left, a.right))
        EXPECT_LE(std::abs(s.y), 1.0);
}

TEST(PairAlignment, RefusesWhatItCannotMatch)
{
    QImage flat(400, 300, QImage::Format_ARGB32);
    flat.fill(0xFF808080u);
    const stereo::Alignment a = stereo::alignPair(flat, flat);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.message.contains(QStringLiteral("匹配点太少")));
    EXPECT_TRUE(a.right.isNull());

    const stereo::Alignment unequal = stereo::alignPair(scene(), flat);
    EXPECT_FALSE(unequal.ok);
    EXPECT_EQ(unequal.message, QString::fromUtf8(stereo::kNotAPair));
}

TEST(PairAlignment, CommandLineAlignsSetsTheDepthAndSaves)
{
    QTemporaryDir dir;
    CVemoDoc doc;
    doc.canvasWidth = 9;
    doc.canvasHeight = 6;
    Layer* pair = CVemoDoc::newLayer();
    pair->name = QStringLiteral("双眼");
    pair->kind = LayerKind::Pair;
    pair->width = 9;
    pair->height = 6;
    pair->leftImage = scene();
    pair->rightImage = rightOf(pair->leftImage, -0.5, -7.0);
    doc.appendTopLayer(pair);
    Layer* single = CVemoDoc::newLayer();
    single->name = QStringLiteral("单张");
    single->leftImage = scene();
    doc.appendTopLayer(single);
    const QString project = dir.filePath(QStringLiteral("p.vmx")), out = dir.filePath(QStringLiteral("o.vmx"));
    ASSERT_TRUE(saveProject(doc, project).ok);

    const CliResult run = runCli({"align", project, "--layer", "双眼", "--set-depth", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = run.json();
    EXPECT_NEAR(json.value("vertical_px").toDouble(), -7.0, 0.5);
    EXPECT_NEAR(json.value("rotation_deg").toDouble(), -0.5, 0.05);
    // 20 pixels of a 900-pixel picture 9 inches wide on a 9-inch canvas: 20 / 900 × 200.
    EXPECT_EQ(json.value("depth").toInt(), 4);
    CVemoDoc saved;
    ASSERT_TRUE(loadProject(saved, out).complete);
    const Layer* aligned = saved.lastLayer->name == QStringLiteral("双眼") ? saved.lastLayer : saved.firstLayer;
    EXPECT_EQ(aligned->depth, 4);
    EXPECT_NE(aligned->rightImage, pair->rightImage);
    EXPECT_EQ(aligned->leftImage, pair->leftImage);

    for (const QStringList& bad : {QStringList{"align", project, "--layer", "单张"},
                                   QStringList{"align", project, "--layer", "无此图层"}}) {
        const CliResult r = runCli(bad);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(runCli({"align", project}).exitCode, 2);
}

} // namespace
