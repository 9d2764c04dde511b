/*
 * Tests the command-line tool end to end by running it as a child process and checking its exit
 * code, stdout JSON, stderr and the files it leaves. Projects are made with new, demo and import
 * and read back through info, so each check covers both writing and reading. Usage errors must
 * exit 2 and failed work must exit 1, with a message on stderr and nothing on stdout. The FullDisk
 * fixture mounts a tiny tmpfs and fills it, then checks that each writing command fails without
 * touching the file it would replace.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <vector>

#include <sys/mount.h>

#include "cli_runner.h"

namespace {

// Every option given to new comes back through info; the project name is the file name, and a new
// project has no layers.
TEST(Cli, NewWritesTheSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("n.vmx");
    ASSERT_EQ(runCli({"new", path, "--width", "8.5", "--height", "11", "--lpi", "60", "--unit", "1"}).exitCode, 0);
    const QJsonObject info = runCli({"info", path}).json();
    EXPECT_DOUBLE_EQ(info["canvasWidth"].toDouble(), 8.5);
    EXPECT_DOUBLE_EQ(info["canvasHeight"].toDouble(), 11);
    EXPECT_DOUBLE_EQ(info["lpi"].toDouble(), 60);
    EXPECT_EQ(info["unit"].toInt(), 1);
    EXPECT_EQ(info["projectName"].toString(), "n.vmx");
    EXPECT_TRUE(info["layers"].toArray().isEmpty());

    ASSERT_EQ(runCli({"new", dir.filePath("plain.vmx")}).exitCode, 0);
    QFile f(dir.filePath("plain.vmx"));
    // With no options, new still writes a project of exactly 24 bytes.
    EXPECT_EQ(f.size(), 24);
}

TEST(Cli, DemoHasLayersAtSeveralDepthsAndAGroup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.vmx");
    ASSERT_EQ(runCli({"demo", path}).exitCode, 0);
    const CliResult r = runCli({"info", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray layers = r.json()["layers"].toArray();
    ASSERT_GE(layers.size(), 3);
    // At least three distinct depths among the listed layers, plus one layer with sub-layers, show
    // that demo nests its layers.
    QSet<int> depths;
    bool group = false;
    for (const QJsonValue& v : layers) {
        const QJsonObject l = v.toObject();
        depths.insert(l["depth"].toInt());
        EXPECT_TRUE(l["leftImage"].isObject()) << l["name"].toString().toStdString();
        if (!l["subLayers"].toArray().isEmpty())
            group = true;
    }
    EXPECT_GE(depths.size(), 3);
    EXPECT_TRUE(group);
}

TEST(Cli, FailuresExitNonZeroWithAMessage)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.vmx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The length is given because the literal holds zero bytes, which would otherwise end it at
    // the first one; info must refuse this file with exit 1.
    bad.write("VEMO1.11\0\0\xc0\x40\0\0\x10\x41\0\0\0\x42\0\0\0\0\x05\x00", 26);
    bad.close();

    ASSERT_EQ(runCli({"demo", dir.filePath("demo.vmx")}).exitCode, 0);
    const QString demo = dir.filePath("demo.vmx");
    QFile text(dir.filePath("not.psd"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();

    // Usage errors, bad option values among them, exit 2; commands that
    // could not do their work exit 1. Neither prints anything on stdout.
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"info", dir.filePath("missing.vmx")}, 1},
        {{"info", dir.filePath("bad.vmx")}, 1},
        {{"info", dir.filePath("picture.png")}, 1},
        {{"new", dir.filePath("no/such/dir/x.vmx")}, 1},
        {{"psd", dir.filePath("not.psd")}, 1},
        {{"info"}, 2},
        {{"nonsense"}, 2},
        {{}, 2},
        {{"new", dir.filePath("x.vmx"), "--unit", "7"}, 2},
        {{"new", dir.filePath("x.vmx"), "--width", "inf"}, 2},
        {{"new", dir.filePath("x.vmx"), "--height", "nan"}, 2},
        {{"new", dir.filePath("x.vmx"), "--lpi", "-infinity"}, 2},
        {{"export", demo, dir.filePath("x.png"), "--left", "--dpi", "inf"}, 2},
        {{"export", demo, dir.filePath("x.gif"), "--left"}, 2},
        {{"import", dir.filePath("x.vmx"), dir.filePath("a.png"), "--split", "maybe"}, 2},
        {{"warp", demo, "--layer", "x", "--frame", "3", "--of", "2", "-o", dir.filePath("w.png")}, 2},
        {{"interlace", demo, "--dpi", "inf", "-o", dir.filePath("x.tif")}, 2},
        {{"testpage", "--lpi", "50", "--dpi", "0", "-o", dir.filePath("t.png")}, 2},
        {{"frames", demo, dir.filePath("f"), "--count", "-1"}, 2},
        {{"key", demo, "--blue"}, 2},
    };
    // Every case must exit with its own code, write to stderr and leave stdout empty.
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString() << ": " << r.out.constData();
    }
    // No refused new command left x.vmx behind, so bad option values are caught before anything is
    // written.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.vmx")));
}

TEST(Cli, EveryCommandHasHelp)
{
    const CliResult list = runCli({"--help"});
    ASSERT_EQ(list.exitCode, 0);
    const QList<QByteArray> lines = list.out.split('\n');
    int commands = 0;
    // Command entries in the top-level help are the lines indented by two spaces; the first word
    // of each is run with --help and must print a usage line starting with its own name.
    for (const QByteArray& line : lines) {
        if (!line.startsWith("  ") || line.trimmed().isEmpty())
            continue;
        const QString name = QString::fromUtf8(line.trimmed().split(' ').first());
        const CliResult help = runCli({name, "--help"});
        EXPECT_EQ(help.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(help.out.startsWith("Usage: vemo-cli " + name.toUtf8() + " ")) << name.toStdString();
        ++commands;
    }
    // At least three commands must be found, so a listing that matched no lines cannot pass.
    EXPECT_GE(commands, 3);
}

} // namespace

namespace {

TEST(Cli, PsdShowsAndDumpsWhatTheReaderHandsOut)
{
    QTemporaryDir dir;
    const QString psd = QStringLiteral(VEMO_TEST_DATA "/psd/layers.psd");
    const CliResult r = runCli({"psd", psd, "--dump", dir.filePath("dump")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject info = r.json();
    EXPECT_EQ(info["status"].toInt(), 0);
    const QJsonArray layers = info["layers"].toArray();
    ASSERT_FALSE(layers.isEmpty());
    const QImage merged(dir.filePath("dump/merged.png"));
    EXPECT_EQ(merged.size(), QSize(info["width"].toInt(), info["height"].toInt()));
    for (const QJsonValue& v : layers) {
        const QJsonObject l = v.toObject();
        // Dump files are named by the layer index padded to three digits (index 7 is
        // layer_007.png), and one exists exactly when the layer reports pixels.
        const QString file = dir.filePath(QStringLiteral("dump/layer_%1.png").arg(l["index"].toInt(), 3, 10, QLatin1Char('0')));
        EXPECT_EQ(QFile::exists(file), l["pixels"].toBool()) << l["name"].toString().toStdString();
    }
    QFile text(dir.filePath("not.psd"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    const CliResult bad = runCli({"psd", dir.filePath("not.psd")});
    EXPECT_EQ(bad.exitCode, 1);
    // A plain-text file is refused with exit 1 and a status of -10 in the message.
    EXPECT_TRUE(bad.err.contains("-10")) << bad.err.constData();
}

TEST(Cli, ImportedPsdExportsItsLayersOverItsMergedPicture)
{
    QTemporaryDir dir;
    const QString psd = QStringLiteral(VEMO_TEST_DATA "/psd/layers.psd");
    const QString project = dir.filePath("p.vmx");
    ASSERT_EQ(runCli({"import", project, psd}).exitCode, 0);
    const QJsonObject info = runCli({"info", project}).json();
    const QJsonObject group = info["layers"].toArray().first().toObject();
    EXPECT_EQ(group["name"].toString(), "layers.psd");
    // The import makes one top-level group named after the PSD file, of kind 3, holding the PSD
    // layers as sub-layers.
    EXPECT_EQ(group["kind"].toInt(), 3);
    EXPECT_FALSE(group["subLayers"].toArray().isEmpty());

    const CliResult dump = runCli({"psd", psd, "--dump", dir.filePath("dump")});
    ASSERT_EQ(dump.exitCode, 0);
    ASSERT_EQ(runCli({"export", project, dir.filePath("left.png"), "--left", "--dpi", "300"}).exitCode, 0);
    const QImage merged = QImage(dir.filePath("dump/merged.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage left = QImage(dir.filePath("left.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(left.size(), merged.size());
    // The group, ticked as imported, is drawn from the file's merged picture
    // (which this file makes unlike its layers) with its ticked layers over
    // it, as every viewpoint draws it: each pixel shows the topmost layer
    // there, or the merged picture where no layer lies.
    struct Piece {
        QRect rect;
        QImage pixels;
    };
    std::vector<Piece> pieces;
    for (const QJsonValue& v : dump.json()["layers"].toArray()) {
        const QJsonObject l = v.toObject();
        const QString file = dir.filePath(QStringLiteral("dump/layer_%1.png").arg(l["index"].toInt(), 3, 10, QLatin1Char('0')));
        // Only layers that are visible and have pixels are laid over the merged picture.
        if (l["visible"].toBool() && l["pixels"].toBool())
            pieces.push_back({QRect(l["left"].toInt(), l["top"].toInt(), l["width"].toInt(), l["height"].toInt()),
                              QImage(file).convertToFormat(QImage::Format_ARGB32)});
    }
    int fromMerged = 0, fromLayers = 0;
    for (int y = 0; y < merged.height(); ++y)
        for (int x = 0; x < merged.width(); ++x) {
            QRgb expected = merged.pixel(x, y);
            // Pieces are applied in dump order, so the last one covering a pixel decides it.
            for (const Piece& piece : pieces)
                if (piece.rect.contains(x, y))
                    expected = piece.pixels.pixel(x - piece.rect.left(), y - piece.rect.top());
            if (qAlpha(expected) != 255)
                continue;   // blended with what lies below
            // A layer pixel that happens to equal the merged one is counted as coming from the
            // merged picture.
            ++(expected == merged.pixel(x, y) ? fromMerged : fromLayers);
            const QRgb l = left.pixel(x, y);
            EXPECT_NEAR(qRed(l), qRed(expected), 2) << x << "," << y;
            EXPECT_NEAR(qGreen(l), qGreen(expected), 2) << x << "," << y;
            EXPECT_NEAR(qBlue(l), qBlue(expected), 2) << x << "," << y;
        }
    // More than 20 pixels from each source ensure that both the merged background and the layers
    // are actually compared.
    EXPECT_GT(fromMerged, 20);
    EXPECT_GT(fromLayers, 20);

    // A refused import writes nothing over the project.
    const QByteArray before = [&] { QFile f(project); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // missing.png does not exist, so the import fails and the project bytes must match those read
    // before.
    EXPECT_NE(runCli({"import", project, dir.filePath("missing.png")}).exitCode, 0);
    QFile after(project);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

} // namespace

namespace {

// An unreadable or missing file gives empty bytes, which never equal the expected contents.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saves a solid-colour RGB32 picture with the given density; the default 3780 dots per metre is
// about 96 dpi. A failed save is recorded as a test failure, but the path is still returned.
QString photo(const QString& path, int w, int h, int dotsPerMetre = 3780)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 200));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    EXPECT_TRUE(image.save(path));
    return path;
}

TEST(Cli, FloatsPrintInTheirShortestForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.vmx");
    // 60.12 is not exact as a float, so the check is that info prints the shortest text that reads
    // back to the same float, not all of its digits.
    ASSERT_EQ(runCli({"new", path, "--lpi", "60.12", "--width", "0.1", "--height", "0.3"}).exitCode, 0);
    const CliResult r = runCli({"info", path});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("\"lpi\": 60.12,")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\"canvasWidth\": 0.1,")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\"canvasHeight\": 0.3,")) << r.out.constData();
    // The printed value still reads back as the float in the file.
    EXPECT_EQ(float(r.json()["lpi"].toDouble()), 60.12f);
}

TEST(Cli, ImportNamesKeepsWhatCameBeforeAMessageAndWholeInches)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // 300 dpi photos: 11811 dots per metre.
    photo(dir.filePath("sub/a.png"), 1800, 2700, 11811);
    photo(dir.filePath("sub/b.png"), 30, 20);

    // Relative paths, from inside the folder.
    const CliResult pair = runCliIn(dir.filePath("sub"), {"import", "rel.vmx", "a.png", "b.png", "--pair", "yes"});
    EXPECT_EQ(pair.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(pair.err).contains(QStringLiteral("照片大小不一致,不能导入！"))) << pair.err.constData();
    EXPECT_TRUE(pair.out.isEmpty());
    const CliResult info = runCli({"info", dir.filePath("sub/rel.vmx")});
    ASSERT_EQ(info.exitCode, 0) << "the photo imported before the message is saved";
    EXPECT_TRUE(info.out.contains("\"canvasWidth\": 6,")) << info.out.constData();
    EXPECT_TRUE(info.out.contains("\"canvasHeight\": 9,")) << info.out.constData();
    const QJsonArray layers = info.json()["layers"].toArray();
    ASSERT_EQ(layers.size(), 1);
    EXPECT_EQ(layers[0].toObject()["name"].toString(), "a.png");
    // Only one layer was saved, and it has no right image since the pair was never completed.
    EXPECT_TRUE(layers[0].toObject()["rightImage"].isNull());

    // A long file name is cut to what a template can carry, and the project
    // and a template saved from it both read back.
    const QString longName = QString(200, QChar('n')) + ".png";
    photo(dir.filePath("sub/" + longName), 8, 8);
    const CliResult imported = runCliIn(dir.filePath("sub"), {"import", "rel.vmx", longName, "-o", "long.vmx"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();
    const CliResult back = runCli({"info", dir.filePath("sub/long.vmx")});
    ASSERT_EQ(back.exitCode, 0) << back.err.constData();
    // The 200-character name with its extension comes back as its first 127 characters only.
    EXPECT_EQ(back.json()["layers"].toArray()[0].toObject()["name"].toString(), QString(127, QChar('n')));
}

// A small file system of its own, so that writing can run out of space.
class FullDisk : public ::testing::Test {
protected:
    QTemporaryDir outside;
    QString disk;
    // Set only when the mount succeeded, so TearDown unmounts nothing it did not mount.
    bool mounted = false;

    void SetUp() override
    {
        disk = outside.filePath("disk");
        ASSERT_TRUE(QDir().mkpath(disk));
        // Mounts a 128 KiB tmpfs at a folder inside the temporary directory; mounting needs root,
        // so the test is skipped where it fails.
        mounted = ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=128k") == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
    }
    // Fills the disk to the last byte.
    void fill()
    {
        QFile filler(disk + "/filler");
        // Unbuffered writes reach the file system at once, so the first short or failed write
        // shows that the disk is full.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
    }
};

TEST_F(FullDisk, FailedWritesLeaveTheOldFileAndNothingElse)
{
    QTemporaryDir work;
    // The demo project is read from an ordinary temporary folder, so only the writes meet the full
    // disk.
    const QString demo = work.filePath("demo.vmx");
    ASSERT_EQ(runCli({"demo", demo}).exitCode, 0);
    const QString psd = QStringLiteral(VEMO_TEST_DATA "/psd/layers.psd");
    ASSERT_TRUE(QDir(disk).mkdir("dump"));

    // Each command writes over an older file on the disk.
    const struct {
        QString target;
        QStringList args;
    } cases[] = {
        {"p.vmx", {"demo", disk + "/p.vmx"}},
        {"left.png", {"export", demo, disk + "/left.png", "--left"}},
        {"pair.jpg", {"export", demo, disk + "/pair.jpg", "--pair"}},
        {"page.pdf", {"testpage", "--lpi", "50", "--dpi", "600", "-o", disk + "/page.pdf"}},
        {"page.png", {"testpage", "--lpi", "50", "--dpi", "300", "-o", disk + "/page.png"}},
        {"print.tif", {"interlace", demo, "--dpi", "300", "--lpi", "60", "--yes", "-o", disk + "/print.tif"}},
        {"print.bmp", {"interlace", demo, "--dpi", "300", "--lpi", "60", "--yes", "-o", disk + "/print.bmp"}},
        {"dump/merged.png", {"psd", psd, "--dump", disk + "/dump"}},
    };
    // Each target first gets small old contents, written before the disk is filled, which every
    // failed command must leave intact.
    for (const auto& c : cases) {
        QFile old(disk + "/" + c.target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous file, " + c.target.toUtf8());
        old.close();
    }
    fill();
    // Listings include hidden files, so a leftover temporary file from a failed write would show.
    const QStringList before = QDir(disk).entryList(QDir::Files | QDir::Hidden);
    const QStringList dumpBefore = QDir(disk + "/dump").entryList(QDir::Files | QDir::Hidden);
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString() << ": " << r.err.constData();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
        // Each command must fail with exit 1 and a message, and its target must keep exactly the
        // bytes it had.
        EXPECT_EQ(fileBytes(disk + "/" + c.target), "the previous file, " + c.target.toUtf8()) << c.target.toStdString();
    }
    // Neither folder may have gained or lost a file.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(QDir(disk + "/dump").entryList(QDir::Files | QDir::Hidden), dumpBefore);
}

} // namespace
