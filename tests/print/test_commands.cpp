// The main frame's test page command and the view's print command open
// their dialogs with what the program has.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "../gui/fixtures.h"
#include "../gui/guiharness.h"
#include "ui/commandids.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "model/vemodoc.h"
#include "print/previewdlg.h"
#include "print/testpagedlg.h"
#include "panels/raster.h"
#include "panels/resourcetree.h"
#include <QUndoStack>

namespace {

// Looks into each dialog the program runs before answering it.
class PeekingPrompter : public ScriptedPrompter {
public:
    int exec(QDialog& dialog) override
    {
        if (auto* test = dynamic_cast<CTestPage*>(&dialog)) {
            testPages++;
            lpi = test->findChild<QLineEdit*>(QStringLiteral("lpi"))->text();
        }
        if (auto* preview = dynamic_cast<CPreviewDlg*>(&dialog)) {
            previews++;
            pictureSize = QSizeF(preview->layout().pictureWidthInches(), preview->layout().pictureHeightInches());
            gratingLpi = preview->gratingLpi();
            paperWidth = preview->findChild<QLineEdit*>(QStringLiteral("paperWidth"))->text();
            shown = preview->previewImage();
            // What printing would put on paper at 100 dpi.
            printed = layoutpage::pictureAt(preview->pageJob(), 100, 100);
        }
        return ScriptedPrompter::exec(dialog);
    }
    int testPages = 0, previews = 0;
    QString lpi, paperWidth;
    QSizeF pictureSize;
    float gratingLpi = 0;
    QImage shown, printed;
};

TEST(PrintCommands, TestPageOpensAFreshDialogEachTimeWithTheProjectsLpi)
{
    AppHarness h;   // a new project
    ASSERT_TRUE(h.started);
    ASSERT_EQ(h.docs()->documents().size(), 1);
    h.docs()->documents().first()->lpi = 60.12f;
    PeekingPrompter peek;
    h.frame()->onCommand(cmd::TestPage);
    h.frame()->onCommand(cmd::TestPage);
    EXPECT_EQ(peek.testPages, 2);
    EXPECT_EQ(peek.lpi, "60.12");
    EXPECT_EQ(peek.entries().last().title, QString::fromUtf8("打印测试页"));

    // Without a project there is no sheet to start from.
    ASSERT_TRUE(h.docs()->closeAll());
    settle();
    h.frame()->onCommand(cmd::TestPage);
    EXPECT_EQ(peek.testPages, 3);
    EXPECT_EQ(peek.lpi, "0");
}

// Chooses a printed row in the test page dialog, as the user does after printing.
class ChoosingARow : public ScriptedPrompter {
public:
    int exec(QDialog& dialog) override
    {
        if (auto* test = dynamic_cast<CTestPage*>(&dialog))
            Q_EMIT test->lpiChosen(49.5868);
        return ScriptedPrompter::exec(dialog);
    }
};

TEST(PrintCommands, TheRowChosenOnTheTestPageBecomesTheProjectsLpiInOneStep)
{
    AppHarness h;
    ASSERT_TRUE(h.started);
    CVemoDoc* doc = h.docs()->documents().first();
    doc->lpi = 50;
    const int steps = doc->undoStack()->count();
    settle();
    ChoosingARow choose;
    h.frame()->onCommand(cmd::TestPage);
    settle();
    EXPECT_FLOAT_EQ(doc->lpi, 49.5868f);
    EXPECT_EQ(doc->undoStack()->count(), steps + 1);
    EXPECT_EQ(doc->changed, 1);
    // The grating panel shows it at once.
    EXPECT_EQ(h.frame()->resourceTree()->gratingPanel()->edit(CRaster::kLpiEdit)->text(), QStringLiteral("49.5868"));
    doc->undoStack()->undo();
    EXPECT_FLOAT_EQ(doc->lpi, 50);
}

TEST(PrintCommands, PrintShowsTheViewsPictureAtTheCanvasSize)
{
    ViewHarness h;
    h.doc.canvasWidth = 8;
    h.doc.canvasHeight = 5;
    h.doc.lpi = 60.12f;
    h.doc.unit = 1;
    addTop(h.doc, QStringLiteral("green"), QRectF(0, 0, 8, 5), solidImage(80, 50, 0xFF00FF00u));
    h.relayout();
    PeekingPrompter peek;
    h.command(cmd::Print);
    ASSERT_EQ(peek.previews, 1);
    EXPECT_EQ(peek.entries().last().title, QString::fromUtf8("打印预览"));
    EXPECT_EQ(peek.pictureSize, QSizeF(8, 5));
    EXPECT_FLOAT_EQ(peek.gratingLpi, 60.12f);
    if (QPrinterInfo::defaultPrinter().isNull())
        EXPECT_EQ(peek.paperWidth, "20.32厘米");   // no printer: the paper is the picture
    ASSERT_FALSE(peek.shown.isNull());
    EXPECT_EQ(peek.shown.pixel(10, 10), 0xFF00FF00u);
    // Printing renders the project anew at the output's resolution.
    ASSERT_EQ(peek.printed.size(), QSize(800, 500));
    EXPECT_EQ(peek.printed.pixel(400, 250), 0xFF00FF00u);
}

// Prints the preview's page to a file, as the user would with its buttons:
// "打印到文件", or "打印设置" choosing a PDF file and then "打印".
class PrintingToFile : public ScriptedPrompter {
public:
    QString pdf;   // set: print into this PDF file

    int exec(QDialog& dialog) override
    {
        if (auto* setup = dynamic_cast<QPrintDialog*>(&dialog)) {
            setup->printer()->setOutputFormat(QPrinter::PdfFormat);
            setup->printer()->setOutputFileName(pdf);
            return QDialog::Accepted;
        }
        auto* preview = dynamic_cast<CPreviewDlg*>(&dialog);
        if (!preview)
            return ScriptedPrompter::exec(dialog);
        preview->show();
        if (pdf.isEmpty()) {
            preview->findChild<QPushButton*>(QStringLiteral("printToFile"))->click();
        } else {
            preview->findChild<QPushButton*>(QStringLiteral("printSetup"))->click();
            preview->findChild<QPushButton*>(QStringLiteral("print"))->click();
        }
        return preview->result();
    }
};

TEST(PrintCommands, PrintToFileEndsNamingTheFile)
{
    QTemporaryDir dir;
    AppHarness h;
    ASSERT_TRUE(h.started);
    CVemoView* view = h.frame()->activeView();
    CVemoDoc* doc = view->document();
    doc->canvasWidth = 1, doc->canvasHeight = 1;
    addTop(*doc, QStringLiteral("green"), QRectF(0, 0, 1, 1), solidImage(10, 10, 0xFF00FF00u));
    view->afterLoad();
    view->finishRendering();

    PrintingToFile prompts;
    const QString path = dir.filePath(QStringLiteral("page.tif"));
    prompts.answerSave(path);
    prompts.answerYesNo(true);   // any question about the grating pitch
    h.frame()->onCommand(cmd::Print);
    ASSERT_TRUE(QFile::exists(path)) << prompts.lastMessage().toStdString();
    EXPECT_EQ(h.frame()->statusBar()->currentMessage(), QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path));

    // Printed into a PDF file: named too.
    h.frame()->statusBar()->clearMessage();
    prompts.pdf = dir.filePath(QStringLiteral("page.pdf"));
    h.frame()->onCommand(cmd::Print);
    ASSERT_TRUE(QFile::exists(prompts.pdf)) << prompts.lastMessage().toStdString();
    EXPECT_EQ(h.frame()->statusBar()->currentMessage(), QStringLiteral("已保存到 ") + QDir::toNativeSeparators(prompts.pdf));

    // Going back without a file says nothing of one.
    h.frame()->statusBar()->clearMessage();
    ScriptedPrompter back;
    back.answerDialog(QDialog::Rejected);
    h.frame()->onCommand(cmd::Print);
    EXPECT_TRUE(h.frame()->statusBar()->currentMessage().isEmpty());
}

} // namespace
