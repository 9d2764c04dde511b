// 视图 → 印刷色预览: the view as the chosen press prints it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QFile>
#include <QSettings>

#include <cstring>

#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "tests/colour/lcmsref.h"

namespace {

// Grabs the viewport widget and reads one pixel, so the result is the colour actually painted on
// screen, with any proof transform applied, rather than the stored composite.
QRgb shownAt(CVemoView& view, QPoint p)
{
    return view.viewport()->grab().toImage().pixel(p);
}

// Pure green is far outside any press's inks.
constexpr QRgb kGreen = 0xFF00FF00u;

TEST(PrintProof, ShowsThePressColoursUntilTurnedOff)
{
    const QString press = lcmsref::ghostscriptProfilePath("default_cmyk.icc");
    const QString rgbProfile = lcmsref::ghostscriptProfilePath("srgb.icc");
    if (press.isEmpty() || rgbProfile.isEmpty())
        GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    // Clears the whole "Print" settings group so a press remembered by an earlier run cannot skip
    // the prompt this test expects.
    QSettings().remove(QStringLiteral("Print"));
    ViewHarness h;
    addTop(h.doc, "green", {0, 0, 6, 9}, solidImage(60, 90, kGreen));
    h.relayout();
    const QPoint inside = h.toClient({3, 4.5});
    ASSERT_EQ(shownAt(*h.view, inside), kGreen);

    // No press chosen yet: the command asks for one; an RGB profile is refused.
    h.prompter.answerOpen({rgbProfile});
    h.command(cmd::PrintProof);
    // The single message is the refusal of the RGB profile; the proof stays off and the screen
    // still shows unaltered green.
    EXPECT_EQ(h.prompter.messages().size(), 1);
    EXPECT_EQ(h.view->printProof, nullptr);
    EXPECT_EQ(shownAt(*h.view, inside), kGreen);

    h.prompter.answerOpen({press});
    h.command(cmd::PrintProof);
    ASSERT_NE(h.view->printProof, nullptr);
    QFile file(press);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray cmyk = file.readAll();
    const QRgb green = kGreen;
    // Builds the expected colour independently of the view: green goes into the press's CMYK
    // perceptually, then comes back to sRGB relative-colorimetrically, which is the printed green
    // as a screen shows it.
    const std::vector<uint8_t> ink = lcmsref::convert(lcmsref::srgbProfile(), TYPE_BGRA_8, cmyk, TYPE_CMYK_8, &green, 1,
                                                      INTENT_PERCEPTUAL, true);
    // Starts as opaque black so that copying only three bytes below leaves the alpha at 0xFF.
    QRgb printed = 0xFF000000u;
    const std::vector<uint8_t> back = lcmsref::convert(cmyk, TYPE_CMYK_8, lcmsref::srgbProfile(), TYPE_BGRA_8,
                                                       ink.data(), 1, INTENT_RELATIVE_COLORIMETRIC, true);
    // Copies the B, G, R bytes of the BGRA result into the low three bytes of the QRgb, which on a
    // little-endian machine are its blue, green and red.
    std::memcpy(&printed, back.data(), 3);
    const QRgb shown = shownAt(*h.view, inside);
    // A tolerance of one step per channel allows for rounding differences between the view's
    // transform and this reference conversion.
    EXPECT_NEAR(qRed(shown), qRed(printed), 1);
    EXPECT_NEAR(qGreen(shown), qGreen(printed), 1);
    EXPECT_NEAR(qBlue(shown), qBlue(printed), 1);
    EXPECT_LT(qGreen(shown), 240) << "the press cannot print the screen's green";

    // The press is remembered: the next time asks nothing.
    h.command(cmd::PrintProof);
    // The third command turns the proof off without any prompt, so plain green returns.
    EXPECT_EQ(shownAt(*h.view, inside), kGreen);
    h.command(cmd::PrintProof);
    // Turned on again, the view uses the remembered press and shows the same proofed colour as
    // before.
    EXPECT_EQ(shownAt(*h.view, inside), shown);
    // Still only the one message from the RGB refusal; every scripted answer was used and no
    // prompt came unexpectedly.
    EXPECT_EQ(h.prompter.messages().size(), 1);
    EXPECT_EQ(h.prompter.unexpected(), 0);
}

TEST(PrintProof, TheViewMenuHoldsItCheckedWhileOn)
{
    const QString press = lcmsref::ghostscriptProfilePath("default_cmyk.icc");
    if (press.isEmpty())
        GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    QSettings().remove(QStringLiteral("Print"));
    AppHarness h;
    ASSERT_TRUE(h.started);
    QAction* proof = nullptr;
    // Searches the menus listed for ProjectMenu for the action whose data holds the command id; if
    // several match, the last one found is kept.
    for (QMenu* menu : h.frame()->commands()->menus(CommandTable::ProjectMenu))
        for (QAction* a : menu->actions())
            if (a->data().toInt() == cmd::PrintProof)
                proof = a;
    ASSERT_NE(proof, nullptr);
    EXPECT_EQ(proof->text(), QStringLiteral("印刷色预览"));
    EXPECT_TRUE(proof->isCheckable());
    EXPECT_FALSE(proof->isChecked());
    h.prompter.answerOpen({press});
    // Triggering the action goes through the same prompt as the command, so the CMYK press is
    // scripted first.
    proof->trigger();
    settle();
    EXPECT_TRUE(proof->isChecked());
    proof->trigger();
    settle();
    EXPECT_FALSE(proof->isChecked());
    EXPECT_EQ(h.prompter.unexpected(), 0);
}

} // namespace
