/*
 * Implements the psd command, which opens a PSD or PSB file through the reader library and prints
 * what it reports as JSON. It can also write the merged image and each decodable layer as PNG
 * files. The library is driven through free functions with no handle: OpenPsd must come first,
 * every query refers to the file it opened, and ClosePsd ends the session after the layer loop.
 * Pictures are allocated only after their size passes the pixel budget, and the JSON is printed
 * only when every requested PNG was written.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "cli/command.h"
#include "model/imaging.h"
#include "model/pixelbudget.h"
#include "psdreader/lamelo.h"

namespace {

// Reads through the library exactly as the PSD import does, and shows what it hands out.
int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("psd"), QStringLiteral("Prints what the PSD reader hands out for a file as JSON: status, size, "
                                                              "caption, whether the merged image is whole, and every layer's index, name, rectangle, kind, "
                                                              "visibility, opacity and group (parent index, -1 at the top)."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("PSD or PSB file"));
    parser.addOption({QStringLiteral("dump"), QStringLiteral("also write merged.png and layer_NNN.png into DIR"), QStringLiteral("DIR")});
    int code = 0;
    if (!parser.parse(arguments, &code, 1, 1))
        return code;
    const QString path = parser.positionalArguments().at(0);
    const QString dumpDir = parser.value(QStringLiteral("dump"));
    // The dump directory, including any missing parents, is created before anything is decoded, so
    // a directory that cannot be made stops the command early.
    if (!dumpDir.isEmpty() && !QDir().mkpath(dumpDir))
        return cli::fail(QStringLiteral("cannot create %1").arg(dumpDir));

    QJsonObject out;
    const int status = OpenPsd(QFile::encodeName(path).constData());
    out["status"] = status;
    // A negative status means the file could not be opened, and nothing else is queried.
    if (status < 0)
        return cli::fail(QStringLiteral("Psd文件打开失败,错误号%1 (%2)").arg(status).arg(path));
    int32_t w = 0, h = 0;
    GetPsdSize(&w, &h);
    // Zero-filled, so the buffer holds a terminated string even if nothing is written into it.
    char caption[1024] = {};
    GetPsdName(caption, sizeof caption);
    out["width"] = w;
    out["height"] = h;
    out["caption"] = QString::fromUtf8(caption);

    auto dump = [&](QImage& image, const QString& name) {
        // With no dump directory this reports success without encoding, so layers can still be
        // decoded and reported without any file being written.
        return dumpDir.isEmpty() || img::encodeFile(image, QDir(dumpDir).filePath(name), "image/png");
    };
    // A picture is made only once its size is known to fit the pixel
    // budget: a few header bytes can claim gigabytes.
    auto affordable = [&](int32_t pw, int32_t ph, const QString& what) {
        // The limit is also capped at INT_MAX because the buffer size is passed to the reader as
        // an int.
        if (pixelbudget::pictureBytes(pw, ph) <= std::min<qint64>(pixelbudget::bytes(), INT_MAX))
            return true;
        std::fprintf(stderr, "vemo-cli psd: %s of %d x %d pixels is beyond the pixel budget; not decoded\n",
                     what.toUtf8().constData(), pw, ph);
        return false;
    };
    const bool hasMerged = HasPsdImage() != 0;
    out["merged"] = hasMerged;
    bool written = true;
    // The merged image is decoded only when it is to be dumped. If the budget refuses it, it is
    // skipped without counting as a failure, but a failed allocation or read does count.
    if (!dumpDir.isEmpty() && hasMerged && affordable(w, h, QStringLiteral("the merged image"))) {
        QImage merged = img::create(w, h);
        if (merged.isNull() || !GetPsdImage(merged.bits(), int(merged.sizeInBytes())))
            written = false;
        else
            written = dump(merged, QStringLiteral("merged.png"));
    }
    // Indexed by the kind the reader reports; any value outside 0 to 3 is shown as pixels.
    static const char* const kKinds[] = {"pixels", "group", "group-end", "adjustment"};
    QJsonArray layers;
    const int count = GetLayerCount();
    for (int i = 0; i < count; ++i) {
        int32_t left = 0, top = 0, lw = 0, lh = 0;
        GetLayerSize(i, &left, &top, &lw, &lh);
        char name[1024] = {};
        GetLayerName(i, name, sizeof name);
        int32_t kind = 0, visible = 1, opacity = 255, parent = -1, hasPixels = 0;
        GetLayerInfo(i, &kind, &visible, &opacity, &parent, &hasPixels);
        bool pixels = false;
        // Layer pixels are decoded whenever the layer has them and they fit the budget, even
        // without --dump, so the pixels field reports whether the data could actually be read.
        if (hasPixels && affordable(lw, lh, QStringLiteral("layer %1").arg(i))) {
            QImage image = img::create(lw, lh);
            pixels = !image.isNull() && GetLayerData(i, image.bits(), int(image.sizeInBytes()));
            // dump is evaluated before && written, so later layers are still written after an
            // earlier failure. Layer 7 goes to layer_007.png, while layer 1234 keeps all four
            // digits.
            if (pixels)
                written = dump(image, QStringLiteral("layer_%1.png").arg(i, 3, 10, QLatin1Char('0'))) && written;
        }
        layers.append(QJsonObject{{"index", i}, {"name", QString::fromUtf8(name)}, {"left", left}, {"top", top},
                                  {"width", lw}, {"height", lh}, {"pixels", pixels},
                                  {"kind", kKinds[kind >= 0 && kind < 4 ? kind : 0]}, {"visible", visible != 0},
                                  {"opacity", opacity}, {"parent", parent}});
    }
    // Closed only after the last layer query, since every call above reads from the open file.
    ClosePsd();
    out["layers"] = layers;
    // A failed write turns the run into an error, and the JSON is then not printed.
    if (!written)
        return cli::fail(QStringLiteral("could not write the pictures into %1").arg(dumpDir));
    cli::printJson(out);
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("psd", "show what the PSD reader reads from a file", run);
