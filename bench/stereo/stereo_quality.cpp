// How good depth from a pair is, on pairs whose disparity is known:
// rendered scenes (see tests/stereo/stereoscene.h) and, when installed, the
// Middlebury "Aloe" pair with its ground truth that Debian's opencv-doc
// ships. For each pair, ours and OpenCV's semi-global matcher (its own
// settings, given a window that covers the truth) side by side:
//   bad-2, bad-4   share of pixels with truth more than 2 / 4 px off
//   mean           mean |error| in pixels
//   psnr-loss      dB the right view drawn from left + map loses against
//                  the same drawing with the true disparity
//   matches        share of feature matches the map puts within 3 px
//   time           seconds (the machine may be shared: see the load)
// Usage: bench_stereo_quality [--six-megapixels] [DIR with aloeL.jpg aloeR.jpg aloeGT.png]
// (--six-megapixels adds a 3000 × 2000 rendered pair, about 230 px deep,
// for the time a camera-sized pair takes; rendering it takes a while.)

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <vector>

#include "contour/depthmapwarp.h"
#include "stereo/cvimage.h"
#include "stereo/densematch.h"
#include "stereo/featurematch.h"
#include "stereo/stereodepth.h"
#include "tests/stereo/stereoscene.h"

namespace {

// Drawn so that one depth is one pixel of disparity: a picture w pixels
// wide, w inches wide on a canvas 200 inches wide.
constexpr float kCanvas = 200.0f;

struct Case {
    QString name;
    QImage left, right;
    cv::Mat truth;   // CV_32F, NaN where unknown
};

struct Figures {
    double bad2 = 0, bad4 = 0, mean = 0, psnrLoss = 0, matches = 0, seconds = 0, cpuSeconds = 0;
};

// Processor time of every thread of the program: on a machine others load
// too, it says what the work itself costs (over two cores, about half of it
// is the wall time an idle machine would take).
double cpu()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The map's disparity at every pixel of the picture (stretched as the warp does).
cv::Mat disparityOf(const DepthMap& map, cv::Size size)
{
    cv::Mat small(map.picture.height(), map.picture.width(), CV_32F);
    for (int y = 0; y < small.rows; ++y) {
        const auto* in = reinterpret_cast<const quint16*>(map.picture.constScanLine(y));
        for (int x = 0; x < small.cols; ++x)
            small.at<float>(y, x) = float(-(map.far + (map.near - double(map.far)) * in[x] / 65535.0));
    }
    cv::Mat out;
    cv::resize(small, out, size, 0, 0, cv::INTER_LINEAR);
    return out;
}

// The right view drawn from the left picture and a disparity field, and
// its PSNR against the right photograph.
double synthesisPsnr(const Case& c, const cv::Mat& disparity)
{
    cv::Mat d = disparity.clone();
    stereo::fillRowsFromBackground(d);
    d.setTo(0, stereo::unknownIn(d));
    const DepthMap map = stereo::mapOfDisparity(d, -1.0);
    const int w = c.left.width();
    const double ppd = mapwarp::pixelsPerDepth(kCanvas, 1, 1, w, w);
    const mapwarp::Extent e = mapwarp::extentOf(map, w, ppd);
    const QImage drawn = mapwarp::warpRows(c.left, 0, c.left.height(), map, ppd, e);
    double sum = 0;
    size_t count = 0;
    for (int y = 0; y < c.left.height(); ++y)
        for (int x = 0; x < w; ++x) {
            const int at = x - e.left;
            const QRgb a = at >= 0 && at < drawn.width() ? drawn.pixel(at, y) : 0u, b = c.right.pixel(x, y);
            for (int shift : {0, 8, 16}) {
                const double diff = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
                sum += diff * diff;
            }
            count += 3;
        }
    return 10 * std::log10(255.0 * 255.0 / std::max(1e-9, sum / double(count)));
}

Figures measure(const Case& c, const cv::Mat& disparity, double seconds, double cpuSeconds,
                const stereo::Matches& matches)
{
    Figures f;
    f.seconds = seconds;
    f.cpuSeconds = cpuSeconds;
    size_t known = 0, bad2 = 0, bad4 = 0;
    double sum = 0;
    for (int y = 0; y < c.truth.rows; ++y)
        for (int x = 0; x < c.truth.cols; ++x) {
            const float t = c.truth.at<float>(y, x);
            if (std::isnan(t))
                continue;
            ++known;
            const float d = disparity.at<float>(y, x);
            const double e = std::isnan(d) ? 1e9 : std::abs(double(d) - t);
            bad2 += e > 2;
            bad4 += e > 4;
            sum += std::min(e, 1e3);
        }
    f.bad2 = 100.0 * bad2 / std::max<size_t>(1, known);
    f.bad4 = 100.0 * bad4 / std::max<size_t>(1, known);
    f.mean = sum / std::max<size_t>(1, known);
    f.psnrLoss = synthesisPsnr(c, c.truth) - synthesisPsnr(c, disparity);
    size_t agree = 0;
    for (size_t i = 0; i < matches.left.size(); ++i) {
        const cv::Point p(int(std::lround(matches.left[i].x)), int(std::lround(matches.left[i].y)));
        if (p.x < 0 || p.y < 0 || p.x >= disparity.cols || p.y >= disparity.rows)
            continue;
        const float d = disparity.at<float>(p);
        agree += !std::isnan(d) && std::abs(d - (matches.left[i].x - matches.right[i].x)) <= 3;
    }
    f.matches = 100.0 * agree / std::max<size_t>(1, matches.left.size());
    return f;
}

void print(const char* who, const Figures& f)
{
    std::printf("  %-6s bad-2 %5.1f %%  bad-4 %5.1f %%  mean %6.2f px  psnr-loss %5.2f dB  matches %5.1f %%  time %5.2f s"
                " (cpu %5.2f s)\n",
                who, f.bad2, f.bad4, f.mean, f.psnrLoss, f.matches, f.seconds, f.cpuSeconds);
}

std::pair<Figures, Figures> run(const Case& c)
{
    const stereo::Matches matches = stereo::matchFeatures(c.left, c.right);
    double t0 = now(), c0 = cpu();
    const stereo::PairDepth ours = stereo::depthFromPair(c.left, c.right, c.left.width(), kCanvas);
    const double oursSeconds = now() - t0, oursCpu = cpu() - c0;
    cv::Mat oursD = ours.map.isNull() ? cv::Mat(c.truth.size(), CV_32F, cv::Scalar(NAN))
                                      : disparityOf(ours.map, c.truth.size());

    double lo = 0, hi = 0;
    cv::minMaxLoc(c.truth, &lo, &hi, nullptr, nullptr, ~stereo::unknownIn(c.truth));
    const cv::Size size(c.left.width(), c.left.height());
    const cv::Mat l = stereo::bgrAt(c.left, size), r = stereo::bgrAt(c.right, size);
    t0 = now();
    c0 = cpu();
    cv::Mat sgbm = stereo::plainSemiGlobal(l, r, {int(std::floor(lo)), int(std::ceil(hi))});
    const double sgbmSeconds = now() - t0, sgbmCpu = cpu() - c0;
    // Where it has no answer, the usual fill: the farther neighbour in the row.
    stereo::fillRowsFromBackground(sgbm);

    std::printf("%s (%dx%d, truth %.0f … %.0f px; searched %.0f … %.0f at %dx%d, %d matches, rows off %.2f px)\n",
                qPrintable(c.name), c.left.width(), c.left.height(), lo, hi, ours.lowDisparityPx, ours.highDisparityPx,
                ours.matchedSize.width(), ours.matchedSize.height(), ours.matches, ours.rowErrorPx);
    if (ours.map.isNull())
        std::printf("  ours refused: %s\n", qPrintable(ours.message));
    const Figures a = measure(c, oursD, oursSeconds, oursCpu, matches),
                  b = measure(c, sgbm, sgbmSeconds, sgbmCpu, matches);
    print("ours", a);
    print("sgbm", b);
    return {a, b};
}

Case rendered(const scene::Scene& s)
{
    const scene::Pair p = scene::render(s);
    Case c{s.name, p.left, p.right, cv::Mat(s.height, s.width, CV_32F)};
    std::copy(p.truth.begin(), p.truth.end(), c.truth.ptr<float>());
    return c;
}

bool aloe(const QString& dir, Case* c)
{
    const QString l = dir + "/aloeL.jpg", r = dir + "/aloeR.jpg", g = dir + "/aloeGT.png";
    if (!QFileInfo::exists(l) || !QFileInfo::exists(r) || !QFileInfo::exists(g))
        return false;
    c->name = QStringLiteral("aloe (Middlebury 2006, from opencv-doc)");
    c->left = QImage(l).convertToFormat(QImage::Format_ARGB32);
    c->right = QImage(r).convertToFormat(QImage::Format_ARGB32);
    const cv::Mat gt = cv::imread(g.toStdString(), cv::IMREAD_UNCHANGED);
    gt.convertTo(c->truth, CV_32F);
    c->truth.setTo(NAN, gt == 0);   // 0: no truth
    return !c->left.isNull() && !c->right.isNull();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool big = args.removeAll(QStringLiteral("--six-megapixels")) > 0;
    const QString dir = !args.isEmpty() ? args.first() : QStringLiteral("/usr/share/doc/opencv-doc/examples/data");
    std::vector<Case> cases;
    if (big)
        cases.push_back(rendered(scene::objects("objects, 6 MP (+50 … +265)", 3000, 2000, 50)));
    cases.push_back(rendered(scene::objects("objects, benchmark-like (+20 … +70)", 640, 480, 20)));
    cases.push_back(rendered(scene::objects("objects, camera file (−100 … −50)", 640, 480, -100)));
    cases.push_back(rendered(scene::ground("ground, both signs (−40 … +40)", 640, 480, -10)));
    cases.push_back(rendered(scene::objects("objects, 450 wide (+30 …)", 450, 375, 30)));
    Case real;
    if (aloe(dir, &real))
        cases.push_back(real);
    else
        std::printf("(no real pair: install opencv-doc or give the folder holding aloeL.jpg, aloeR.jpg, aloeGT.png)\n");

    Figures sumOurs, sumSgbm;
    for (const Case& c : cases) {
        const auto [a, b] = run(c);
        for (auto [sum, f] : {std::pair<Figures*, const Figures*>{&sumOurs, &a}, {&sumSgbm, &b}}) {
            sum->bad2 += f->bad2 / cases.size();
            sum->bad4 += f->bad4 / cases.size();
            sum->mean += f->mean / cases.size();
            sum->psnrLoss += f->psnrLoss / cases.size();
            sum->matches += f->matches / cases.size();
            sum->seconds += f->seconds / cases.size();
            sum->cpuSeconds += f->cpuSeconds / cases.size();
        }
    }
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = 0;
        std::fclose(f);
    }
    std::printf("mean over %zu pairs (load average %.1f on %d threads: times are wall clock on a shared machine)\n",
                cases.size(), load[0], cv::getNumThreads());
    print("ours", sumOurs);
    print("sgbm", sumSgbm);
    return 0;
}
