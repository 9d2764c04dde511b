// A project changed on disk by another program while it is open: the
// program notices and offers to reload it, and never saves over the change
// without asking (重新载入 / 覆盖 / 取消).
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ui/commandids.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "tests/waitfor.h"
#include "model/projectfile.h"

namespace {

int topLayersOnDisk(const QString& path)
{
    CVemoDoc doc;
    return loadProject(doc, path).complete ? doc.topLayerCount() : -1;
}

// What another program does: vemo-cli imports a photo into the project.
void importFromOutside(const QString& project, const QString& photo)
{
    QProcess cli;
    cli.start(QStringLiteral(VEMO_CLI), {QStringLiteral("import"), project, photo});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
}

} // namespace

TEST(DiskChange, NoticedWhileOpenAndAskedAboutBeforeSaving)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.vmx"));
    {
        CVemoDoc start;
        addTop(start, QStringLiteral("mine"), {0, 0, 2, 2}, solidImage(8, 8, 0xFF336699));
        ASSERT_TRUE(saveProject(start, path).ok);
    }
    const QString photo = dir.filePath(QStringLiteral("outside.png"));
    ASSERT_TRUE(solidImage(20, 10, 0xFF884422).save(photo));

    AppHarness h;
    CVemoDoc* doc = h.docs()->openDocument(path);
    ASSERT_TRUE(doc);
    addTop(*doc, QStringLiteral("unsaved"), {0, 0, 1, 1}, solidImage(4, 4, 0xFF00FF00));
    doc->changed = 1;

    // Noticed: the offer to reload, declined.
    h.prompter.answerYesNo(false);
    importFromOutside(path, photo);
    VEMO_TRY_COMPARE(h.prompter.questions().size(), 1, 10000);
    EXPECT_TRUE(h.prompter.questions().last().contains(QStringLiteral("已被其他程序修改"))) << qPrintable(h.prompter.questions().last());
    EXPECT_TRUE(h.prompter.questions().last().contains(QStringLiteral("未保存的更改")));
    ASSERT_EQ(topLayersOnDisk(path), 2);

    // Saving asks first; cancelled, the other program's change stays.
    h.prompter.answerYesNoCancel(Prompter::Answer::Cancel);
    h.frame()->onCommand(cmd::Save);
    ASSERT_EQ(h.prompter.questions().size(), 2);
    EXPECT_TRUE(h.prompter.questions().last().contains(QStringLiteral("在读入之后已被其他程序修改")));
    EXPECT_EQ(topLayersOnDisk(path), 2);
    EXPECT_EQ(doc->changed, 1);

    // Overwrite (覆盖): this window's project replaces the file.
    h.prompter.answerYesNoCancel(Prompter::Answer::No);
    h.frame()->onCommand(cmd::Save);
    EXPECT_EQ(h.prompter.questions().size(), 3);
    EXPECT_EQ(topLayersOnDisk(path), 2);   // mine + unsaved
    EXPECT_EQ(doc->changed, 0);

    // Our own save is no change from outside: nothing asked. A save without
    // an outside change asks nothing either.
    QTest::qWait(600);
    EXPECT_EQ(h.prompter.questions().size(), 3);
    doc->changed = 1;
    h.frame()->onCommand(cmd::Save);
    EXPECT_EQ(h.prompter.questions().size(), 3);

    // Another outside change, this time reloaded (重新载入 on saving).
    h.prompter.answerYesNo(false);
    importFromOutside(path, photo);
    VEMO_TRY_COMPARE(h.prompter.questions().size(), 4, 10000);
    h.prompter.answerYesNoCancel(Prompter::Answer::Yes);
    h.frame()->onCommand(cmd::Save);
    settle();
    QList<CVemoDoc*> open;
    for (CVemoDoc* d : h.docs()->documents())
        if (h.docs()->pathOf(d) == path)
            open << d;
    ASSERT_EQ(open.size(), 1);
    CVemoDoc* reloaded = open.first();
    EXPECT_EQ(reloaded->topLayerCount(), 3);
    EXPECT_EQ(reloaded->changed, 0);
    EXPECT_EQ(topLayersOnDisk(path), 3);
    EXPECT_EQ(h.prompter.unexpected(), 0);
}
