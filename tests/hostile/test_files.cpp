// What a killed or a concurrent writer leaves behind: temporaries of killed
// saves, frames of earlier runs, two writers of one project; and trees whose
// naive loading is quadratic.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "craftedfiles.h"
#include "hostilefixtures.h"
#include "model/atomicfile.h"
#include "model/projectfile.h"
#include "model/projectlock.h"
#include "model/vemodoc.h"

namespace {

QString basicProject(const QString& dir)
{
    return writeFile(dir, "p.vmx", crafted::project(6, 9, {{QStringLiteral("photo"), {}, crafted::jpeg(32, 32), 6, 9}}));
}

QStringList topNames(const QString& project)
{
    CVemoDoc doc;
    QStringList names;
    if (!loadProject(doc, project).complete)
        return {QStringLiteral("(unreadable)")};
    for (Layer* l = doc.firstLayer; l; l = l->next)
        names << l->name;
    names.sort();
    return names;
}

} // namespace

// A save killed between writing and renaming leaves its temporary; the next
// save of the same target removes it, but never one a live writer holds,
// nor a file that merely looks alike.
TEST(AtomicFile, TemporariesOfKilledSavesGoWithTheNextSave)
{
    QTemporaryDir dir;
    const QString target = basicProject(dir.path());
    const QString killed = writeFile(dir.path(), "p.vmx.vemo-part-Ab12Cd", QByteArray(4096, 'x'));
    const QString lookalike = writeFile(dir.path(), "p.vmx.backup", "keep");
    const QString otherTarget = writeFile(dir.path(), "q.vmx.vemo-part-Zz99Yy", "another target's");

    AtomicFile live(target);
    ASSERT_TRUE(live.open(QIODevice::WriteOnly));
    const QString liveTemporary = live.temporaryName();
    EXPECT_TRUE(liveTemporary.startsWith(dir.filePath("p.vmx.vemo-part-")));
    EXPECT_FALSE(QFile::exists(killed));   // opening a write cleaned up already

    writeFile(dir.path(), "p.vmx.vemo-part-Ef34Gh", "killed again");
    CVemoDoc doc;
    ASSERT_TRUE(loadProject(doc, target).complete);
    ASSERT_TRUE(saveProject(doc, target).ok);
    EXPECT_FALSE(QFile::exists(dir.filePath("p.vmx.vemo-part-Ef34Gh")));
    EXPECT_TRUE(QFile::exists(liveTemporary));
    EXPECT_TRUE(QFile::exists(lookalike));
    EXPECT_TRUE(QFile::exists(otherTarget));

    live.cancelWriting();
    EXPECT_FALSE(live.commit());
    EXPECT_FALSE(QFile::exists(liveTemporary));
    EXPECT_TRUE(loadProject(doc, target).complete);
}

// The file a save makes keeps the old file's permissions.
TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    QTemporaryDir dir;
    const QString target = basicProject(dir.path());
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(writeAtomically(target, [](QIODevice* d) { return d->write("new") == 3; }));
    const auto unixBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(target) & unixBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// A run never leaves frames of an earlier run beside its own, nor the fresh
// folder of a killed run.
TEST(Frames, ARunReplacesTheFramesOfAnEarlierOne)
{
    QTemporaryDir dir;
    const QString project = basicProject(dir.path());
    const QString out = dir.filePath("frames");
    ASSERT_EQ(runCli({"frames", project, out, "--count", "12"}).exitCode, 0);
    ASSERT_TRUE(QDir(out).mkdir(".vemo-part-k1lled"));
    writeFile(out + "/.vemo-part-k1lled", "frame_00.png", "half");
    writeFile(out, "notes.txt", "the user's");
    ASSERT_EQ(runCli({"frames", project, out, "--count", "3"}).exitCode, 0);
    const QStringList left = QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{"frame_00.png", "frame_01.png", "frame_02.png", "frames.json", "notes.txt"}));
}

// vemo-cli waits for a writer that holds the project, and gives up with a
// message when it is held too long.
TEST(ProjectLock, AWriterWaitsForTheHolderThenGivesUpClearly)
{
    QTemporaryDir dir;
    const QString project = basicProject(dir.path());
    const QString photo = writeFile(dir.path(), "a.jpg", crafted::jpeg(40, 30));
    ProjectLock held;
    ASSERT_TRUE(held.acquire(project, 0));

    QProcess waiting;
    waiting.start(QStringLiteral(VEMO_CLI), {"import", project, photo});
    ASSERT_TRUE(waiting.waitForStarted());
    EXPECT_FALSE(waiting.waitForFinished(600));   // still waiting for the lock
    held.release();
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().constData();
    EXPECT_EQ(topNames(project), (QStringList{"a.jpg", "photo"}));

    ASSERT_TRUE(held.acquire(project, 0));
    const CliResult r = runCli({"import", project, photo});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("being changed by another program")) << r.err.constData();
    EXPECT_EQ(topNames(project), (QStringList{"a.jpg", "photo"}));
    held.release();
    EXPECT_FALSE(QFile::exists(ProjectLock::lockPathFor(project)));
}

// Two imports into one project at once: both changes land.
TEST(ProjectLock, TwoImportsAtOnceBothLand)
{
    QTemporaryDir dir;
    const QString project = basicProject(dir.path());
    QProcess first, second;
    first.start(QStringLiteral(VEMO_CLI), {"import", project, writeFile(dir.path(), "a.jpg", crafted::jpeg(400, 300))});
    second.start(QStringLiteral(VEMO_CLI), {"import", project, writeFile(dir.path(), "b.jpg", crafted::jpeg(400, 300))});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(topNames(project), (QStringList{"a.jpg", "b.jpg", "photo"}));
}

// Sub-layers keep their order however many there are (the time it takes is
// measured by the loading benchmark).
TEST(Tree, ManySubLayersLoadInOrder)
{
    QBuffer buffer;
    buffer.setData(crafted::manySubLayers(80000));
    buffer.open(QIODevice::ReadOnly);
    CVemoDoc doc;
    ASSERT_TRUE(loadProject(doc, &buffer).complete);
    ASSERT_EQ(doc.topLayerCount(), 1);
    int i = 0;
    const Layer* previous = nullptr;
    for (const Layer* sub = doc.firstLayer->firstChild; sub; sub = sub->next, ++i) {
        ASSERT_EQ(sub->name, QStringLiteral("s%1").arg(i));
        ASSERT_EQ(sub->prev, previous);
        previous = sub;
    }
    EXPECT_EQ(i, 80000);
}
