/*
 * Implements the frames command, which renders the animation frames of a project and writes them
 * as PNG files plus a frames.json. A FrameWorker first renders every frame into an in-memory
 * vector. The frames are then PNG-encoded in parallel into a locked hidden subfolder of OUTDIR,
 * one per-frame success flag each. Only when every frame was written are older frame_*.png files
 * that this run does not remake removed and the new frames renamed into OUTDIR. frames.json is
 * written last, through an AtomicFile.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cli/command.h"
#include "model/atomicfile.h"
#include "frames/framesynth.h"
#include "model/layer.h"
#include "base/parallel.h"
#include "model/pngcodec.h"
#include "model/projectjson.h"
#include "model/vemodoc.h"

namespace {

QString frameFileName(int k, int count)
{
    // The number is zero-padded to at least two digits and to the width of count - 1. With count
    // 15 the largest number is 14, giving frame_07.png; with count 1000 it is 999, giving
    // frame_007.png; with count 0 it is qMax(0, -1) = 0, so two digits still apply.
    const int digits = qMax(2, int(QString::number(qMax(0, count - 1)).size()));
    return QStringLiteral("frame_%1.png").arg(k, digits, 10, QLatin1Char('0'));
}

// Where every drawn layer stands in every frame, for checking the shift rule.
QJsonObject framesJson(const CVemoDoc& doc, int count, const frames::FrameSize& size, const QJsonArray& files)
{
    // Each item pairs a drawn layer with its owner. Its x is computed once per frame k by frameX
    // from the layer's x and depth, the canvas width and the frame count.
    QJsonArray layers;
    for (const frames::FrameLayer& item : frames::frameLayers(doc.firstLayer)) {
        const Layer& layer = *item.layer;
        QJsonArray xs;
        for (int k = 0; k < count; ++k)
            xs.append(jsonNumber(frames::frameX(layer.x, layer.depth, doc.canvasWidth, k, count)));
        layers.append(QJsonObject{{QStringLiteral("name"), layer.name},
                                  {QStringLiteral("owner"), item.owner->name},
                                  {QStringLiteral("depth"), layer.depth},
                                  {QStringLiteral("contoured"), bool(layer.contour)},
                                  {QStringLiteral("y"), jsonNumber(layer.y)},
                                  {QStringLiteral("width"), jsonNumber(layer.width)},
                                  {QStringLiteral("height"), jsonNumber(layer.height)},
                                  {QStringLiteral("x"), xs}});
    }
    // count, the frame pixel size and resolution, and the written file names sit beside the
    // per-layer data.
    return QJsonObject{{QStringLiteral("count"), count},
                       {QStringLiteral("width"), size.width},
                       {QStringLiteral("height"), size.height},
                       {QStringLiteral("resolution"), jsonNumber(size.resolution)},
                       {QStringLiteral("frames"), files},
                       {QStringLiteral("layers"), layers}};
}

// Written beside its name and renamed, so a failed write leaves no partial frame.
bool writeFrame(const QImage& frame, const QString& path)
{
    // Any failure counts as a failed write: a null frame, an empty encoding, an open or write that
    // falls short, or a failed commit.
    if (frame.isNull())
        return false;
    const QByteArray bytes = png::encode(frame, png::kFastLevel, 1, true);
    AtomicFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// A run's frames are made in a fresh folder inside the output folder and
// moved out only when every one of them was written, so the folder never
// mixes this run's frames with an older run's. The fresh folder is locked
// while its run lives; one left by a killed run is removed by the next.
const QString kFreshPrefix = QStringLiteral(".vemo-part-");

// Wraps a QTemporaryDir made inside the output folder, with the XXXXXX in the template replaced by
// a unique suffix. It holds an exclusive flock on the directory's descriptor for as long as the
// object lives. The destructor body closes the descriptor, which releases the lock, before the
// QTemporaryDir member is destroyed and removes the folder along with anything left in it.
class FreshFolder {
public:
    explicit FreshFolder(const QString& outDir) : m_dir(outDir + '/' + kFreshPrefix + QStringLiteral("XXXXXX"))
    {
        if (!m_dir.isValid())
            return;
        // This call blocks, but the folder was just created, so no other process holds its lock
        // yet.
        m_fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FreshFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

    // Must run before this run's FreshFolder exists. O_NOFOLLOW makes open fail on a symbolic link
    // with the prefix name, so a link is skipped rather than followed. LOCK_NB succeeds only when
    // no live run holds the folder, so a concurrent run's folder stays and a killed run's folder
    // is removed.
    static void removeStale(const QString& outDir)
    {
        const QDir dir(outDir);
        for (const QString& name : dir.entryList({kFreshPrefix + '*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString path = dir.filePath(name);
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                QDir(path).removeRecursively();
            ::close(fd);
        }
    }

private:
    QTemporaryDir m_dir;
    // Stays -1 when the folder could not be opened, so the destructor closes nothing.
    int m_fd = -1;
};

// Moves the run's frames out of the fresh folder, after removing the
// frames of earlier runs that this one did not make again.
bool swapIn(const QString& fresh, const QString& outDir, const QStringList& names)
{
    QDir out(outDir);
    for (const QString& stale : out.entryList({QStringLiteral("frame_*.png")}, QDir::Files))
        if (!names.contains(stale) && !out.remove(stale))
            return false;
    for (const QString& name : names) {
        const QByteArray from = QFile::encodeName(fresh + '/' + name), to = QFile::encodeName(out.filePath(name));
        if (::rename(from.constData(), to.constData()) != 0)
            return false;
    }
    return true;
}

int run(const QStringList& arguments)
{
    cli::Parser parser(QStringLiteral("frames"),
                       QStringLiteral("Computes the animation frames of a project (the view from successive viewpoints, "
                                      "left to right) and writes them as frame_00.png … with frames.json, which "
                                      "gives every drawn layer's x in inches in every frame."));
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("project file (.vmx)"));
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("folder for the frames (made when missing)"));
    parser.addOption({QStringLiteral("count"), QStringLiteral("number of frames (default 15)"), QStringLiteral("N")});
    int code = 0;
    // The bounds require exactly PROJECT and OUTDIR.
    if (!parser.parse(arguments, &code, 2, 2))
        return code;
    int count = frames::kAnimationFrameCount;
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        count = parser.value(QStringLiteral("count")).toInt(&ok);
        // Accepted counts run from 0 to 1000; without --count the kAnimationFrameCount default is
        // used.
        if (!ok || count < 0 || count > 1000)
            return cli::usage(QStringLiteral("frames: --count takes a number from 0 to 1000"));
    }
    CVemoDoc doc;
    QString message;
    if (!cli::openProject(doc, parser.positionalArguments().at(0), &message))
        return cli::fail(message);
    const QString outDir = parser.positionalArguments().at(1);
    if (!QDir().mkpath(outDir))
        return cli::fail(QStringLiteral("cannot make the folder %1").arg(outDir));

    // The worker writes through job.frames, so computed must stay alive until wait() returns; a
    // wait() result of 0 is reported as a failed frame bitmap.
    std::vector<QImage> computed(static_cast<size_t>(count));
    frames::FrameJob job;
    job.frameCount = count;
    job.firstLayer = doc.firstLayer;
    job.canvasWidth = doc.canvasWidth;
    job.canvasHeight = doc.canvasHeight;
    job.frames = &computed;
    frames::FrameWorker worker;
    if (!worker.start(job))
        return cli::fail(QStringLiteral("frames: no thread could be started"));
    if (worker.wait() == 0)
        return cli::fail(QStringLiteral("frames: not enough memory for the frame bitmap"));

    // Stale folders are cleared first, so this run's own fresh folder is never among those
    // examined.
    FreshFolder::removeStale(outDir);
    const FreshFolder fresh(outDir);
    if (!fresh.isValid())
        return cli::fail(QStringLiteral("cannot write into the folder %1").arg(outDir));
    // Encoding is most of the work: the frames are encoded side by side.
    std::vector<char> written(static_cast<size_t>(count), 0);
    parallel::forEach(count, [&](int k) {
        written[size_t(k)] = writeFrame(computed[size_t(k)], fresh.path() + '/' + frameFileName(k, count));
    });
    QJsonArray files;
    QStringList names;
    int failures = 0;
    // Each failed frame is reported on its own line. The file names are collected in frame order
    // for frames.json and for swapIn.
    for (int k = 0; k < count; ++k) {
        const QString name = frameFileName(k, count);
        if (!written[size_t(k)]) {
            std::fprintf(stderr, "vemo-cli frames: frame %d could not be written\n", k);
            ++failures;
            continue;
        }
        files.append(name);
        names << name;
    }
    // The folder keeps what it held when any frame fails.
    if (failures)
        return cli::fail(QStringLiteral("frames: nothing was changed in %1").arg(outDir));
    if (!swapIn(fresh.path(), outDir, names))
        return cli::fail(QStringLiteral("frames: cannot move the frames into %1").arg(outDir));
    // The frames are moved in first, so frames.json is written only once they are in place; a
    // negative write result counts as failure.
    AtomicFile json(outDir + QStringLiteral("/frames.json"));
    if (!json.open(QIODevice::WriteOnly)
        || json.write(QJsonDocument(framesJson(doc, count, frames::frameSize(doc.canvasWidth, doc.canvasHeight), files))
                          .toJson(QJsonDocument::Indented))
               < 0
        || !json.commit())
        return cli::fail(QStringLiteral("cannot write %1/frames.json").arg(outDir));
    return 0;
}

} // namespace

VEMO_CLI_COMMAND("frames", "compute the animation frames as PNG files and JSON", run);
