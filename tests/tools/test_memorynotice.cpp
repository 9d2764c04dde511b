#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

#include "ui/scriptedprompter.h"
#include "tools/memorynotice.h"

namespace {

TEST(MemoryNotice, ToldOnceAfterShowingThenMinimized)
{
    ScriptedPrompter prompts;
    setPrompter(&prompts);
    QDialog dialog;
    MemoryNotice notice;

    dialog.show();
    notice.showOnce(&dialog, QStringLiteral("quiet"));   // nothing raised yet
    QTest::qWait(20);
    EXPECT_TRUE(prompts.messages().isEmpty());

    notice.raise();
    notice.showOnce(&dialog, QStringLiteral("内存申请错误！"));
    notice.showOnce(&dialog, QStringLiteral("内存申请错误！"));
    QTest::qWait(20);
    EXPECT_EQ(prompts.messages(), QStringList({QStringLiteral("内存申请错误！")}));
    EXPECT_TRUE(dialog.isMinimized());
    setPrompter(nullptr);
}

} // namespace
