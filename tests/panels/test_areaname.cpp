// The layer name dialog: what it shows, what OK and 返回 leave behind.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/areaname.h"

namespace {

// Runs the dialog modally; `act` works on it once it is shown.
template <typename F> int runModal(CAreaName& dlg, F act)
{
    // The zero-delay timer queues act for the event loop that exec() starts, so it runs once the
    // dialog is up. Scheduling it after exec() would be too late, because exec() blocks until the
    // dialog closes. Passing dlg as the context drops the call if the dialog is gone first.
    QTimer::singleShot(0, &dlg, [&dlg, act] { act(dlg); });
    // act must end the dialog, by a button or by Enter, or exec() never returns.
    return dlg.exec();
}

QPushButton* button(CAreaName& dlg, const char* name)
{
    return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

TEST(AreaName, ShowsDefaultNameAndTakesTypedNameOnOk)
{
    CAreaName dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("分区名"));
    EXPECT_EQ(dlg.layerName, QStringLiteral("新图层"));
    QString shown;
    const int result = runModal(dlg, [&shown](CAreaName& d) {
        // This is read before clearing, so it records what the dialog put in the edit from
        // layerName.
        shown = d.nameEdit()->text();
        d.nameEdit()->clear();
        d.nameEdit()->insert(QStringLiteral("人物"));
        QTest::mouseClick(button(d, "button1"), Qt::LeftButton);
    });
    EXPECT_EQ(shown, QStringLiteral("新图层"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg.layerName, QStringLiteral("人物"));
}

TEST(AreaName, CancelKeepsTheName)
{
    CAreaName dlg;
    dlg.layerName = QStringLiteral("头");
    QString shown;
    const int result = runModal(dlg, [&shown](CAreaName& d) {
        shown = d.nameEdit()->text();
        // end(false) moves the cursor to the end without selecting, so insert appends to the name
        // instead of replacing it.
        d.nameEdit()->end(false);
        d.nameEdit()->insert(QStringLiteral("部"));
        QTest::mouseClick(button(d, "button2"), Qt::LeftButton);
    });
    EXPECT_EQ(shown, QStringLiteral("头"));
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dlg.layerName, QStringLiteral("头"));
}

TEST(AreaName, EnterIsOk)
{
    CAreaName dlg;
    const int result = runModal(dlg, [](CAreaName& d) {
        d.nameEdit()->setText(QStringLiteral("背景"));
        QTest::keyClick(d.nameEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg.layerName, QStringLiteral("背景"));
}
