/*
 * Checks that MemoryNotice stays silent until raised, then reports once and minimizes the dialog.
 * The prompter is scripted so that no real message box opens.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>

#include "ui/scriptedprompter.h"
#include "tools/memorynotice.h"
#include "tests/waitfor.h"

namespace {

TEST(MemoryNotice, ToldOnceAfterShowingThenMinimized)
{
    ScriptedPrompter prompts;
    setPrompter(&prompts);
    QDialog dialog;
    MemoryNotice notice;

    dialog.show();
    notice.showOnce(&dialog, QStringLiteral("quiet"));   // nothing raised yet
    QCoreApplication::processEvents();   // a message would have been posted
    EXPECT_TRUE(prompts.messages().isEmpty());

    notice.raise();
    notice.showOnce(&dialog, QStringLiteral("内存申请错误！"));
    notice.showOnce(&dialog, QStringLiteral("内存申请错误！"));
    VEMO_TRY_COMPARE(prompts.messages(), QStringList({QStringLiteral("内存申请错误！")}), 5000);
    EXPECT_TRUE(dialog.isMinimized());
    // The global prompter is reset so later tests do not see this one.
    setPrompter(nullptr);
}

} // namespace
