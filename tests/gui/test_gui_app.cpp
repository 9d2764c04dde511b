// The whole program: start-up, menus and tool bar, project files, recent
// files, windows, drops, context menu and help.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "fixtures.h"
#include "guiharness.h"
#include "model/demo.h"
#include "model/projectfile.h"
#include "panels/mytree.h"
#include "panels/resourcetree.h"
#include "view/render.h"

namespace {

// Saves a project with the given canvas height and number of top layers, each a 2 by 2 inch square
// holding one 8 by 8 solid image in 0xFF336699. A failed save is only recorded with EXPECT, and
// the path is returned regardless.
QString writeProject(const QString& path, float canvasHeight = 9, int layers = 1)
{
    CVemoDoc doc;
    doc.canvasHeight = canvasHeight;
    for (int i = 0; i < layers; ++i)
        addTop(doc, QStringLiteral("L%1").arg(i), {0, 0, 2, 2}, solidImage(8, 8, 0xFF336699));
    EXPECT_TRUE(saveProject(doc, path).ok);
    return path;
}

// Menu bar titles in order, mnemonics included.
QStringList menuTitles(CMainFrame* frame)
{
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    return titles;
}

void clearRecent()
{
    // The recent list persists in QSettings across runs, so tests that touch it clear it before
    // and after.
    QSettings().remove(QStringLiteral("Recent File List"));
}

} // namespace

TEST(Startup, WithoutArgumentsOneNewProject)
{
    AppHarness h;
    ASSERT_TRUE(h.started);
    EXPECT_EQ(h.windowCount(), 1);
    ASSERT_EQ(h.docs()->documents().size(), 1);
    CVemoDoc* doc = h.docs()->documents().first();
    EXPECT_EQ(doc->projectName, QStringLiteral("新项目"));
    EXPECT_EQ(h.docs()->titleOf(doc), QStringLiteral("新项目"));
    // The [*] is Qt's placeholder for the modified marker, shown only while the window is marked
    // modified.
    EXPECT_EQ(h.frame()->mdiArea()->subWindowList().first()->windowTitle(), QStringLiteral("新项目[*]"));
    EXPECT_EQ(h.frame()->currentMenu(), 129);
    EXPECT_EQ(menuTitles(h.frame()), (QStringList{"文件(&F)", "编辑(&E)", "视图(&V)", "工具(&T)", "窗口(&W)", "帮助(&H)"}));
    EXPECT_TRUE(h.frame()->layerBar()->isVisible());
    EXPECT_EQ(h.frame()->layerBar()->windowTitle(), QStringLiteral("图层"));
    EXPECT_TRUE(h.frame()->statusBar()->isVisible());
}

TEST(Startup, WithAProjectPathOpensIt)
{
    QTemporaryDir dir;
    // A canvas 10 inches tall with three layers, so the fit-to-height zoom applies on open.
    const QString path = writeProject(dir.filePath(QStringLiteral("tall.vmx")), 10, 3);
    AppHarness h({path});
    ASSERT_TRUE(h.started);
    ASSERT_EQ(h.docs()->documents().size(), 1);
    CVemoDoc* doc = h.docs()->documents().first();
    EXPECT_EQ(doc->topLayerCount(), 3);
    EXPECT_EQ(doc->projectName, QStringLiteral("tall.vmx"));
    EXPECT_EQ(h.frame()->mdiArea()->subWindowList().first()->windowTitle(), QStringLiteral("tall.vmx[*]"));
    CVemoView* view = h.docs()->firstView(doc);
    EXPECT_FLOAT_EQ(view->zoom, 0.8f);   // a canvas taller than 8 inches is shown smaller
    view->finishRendering();
    // The composite height 720 is the 10 inch canvas at 72 pixels per inch, independent of the 0.8
    // zoom.
    EXPECT_EQ(view->composite.size(), QSize(432, 720));
    // Pixel (10, 10) lies inside the first layer's 2 inch square, so it shows that layer's solid
    // colour; loading leaves the project unchanged.
    EXPECT_EQ(view->composite.pixel(10, 10), 0xFF336699u);
    EXPECT_EQ(doc->changed, 0);
}

TEST(Startup, ARefusedPathSaysWhyAndTheProgramStays)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    solidImage(4, 4, 0xFFFFFFFF).save(picture);
    const QString damaged = dir.filePath(QStringLiteral("damaged.vmx"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a project at all");
    file.close();
    // One image that is not a project and one file of junk text: each gets its own application,
    // which must start, report once, open no window and keep the frame up.
    for (const QString& path : {picture, damaged}) {
        AppHarness h({path});
        EXPECT_TRUE(h.started);
        EXPECT_EQ(h.prompter.messages().size(), 1) << path.toStdString();
        EXPECT_EQ(h.windowCount(), 0);
        EXPECT_TRUE(h.frame()->isVisible());
        EXPECT_EQ(h.frame()->currentMenu(), 128);
    }
}

TEST(RecentFiles, HoldFourNewestFirstAndOpenFromTheMenu)
{
    clearRecent();
    QTemporaryDir dir;
    QStringList paths;
    // Five projects, p0 to p4; only the last four fit the list.
    for (int i = 0; i < 5; ++i)
        paths << writeProject(dir.filePath(QStringLiteral("p%1.vmx").arg(i)));
    {
        AppHarness h;
        for (const QString& p : paths)
            ASSERT_NE(h.docs()->openDocument(p), nullptr);
        const QStringList recent = h.docs()->recentFiles();
        EXPECT_EQ(recent, (QStringList{paths[4], paths[3], paths[2], paths[1]}));
        QMenu* file = h.frame()->commands()->menus(CommandTable::ProjectMenu).first();
        // Counts visible menu actions whose data lies among the four recent-file ids from Mru1;
        // each bool adds 0 or 1.
        int entries = 0;
        for (QAction* a : file->actions())
            entries += a->data().toInt() >= cmd::Mru1 && a->data().toInt() < cmd::Mru1 + 4 && a->isVisible();
        EXPECT_EQ(entries, 4);
        // Opening an open project again brings it forward, no second copy.
        h.docs()->openDocument(paths[2]);
        // Six documents: the start-up project plus the five opened; reopening p2 adds none.
        EXPECT_EQ(h.docs()->documents().size(), 6);
    }
    // The list survives the program; a vanished file leaves it when chosen.
    AppHarness again;
    // A second application reads the same list back from settings.
    EXPECT_EQ(again.docs()->recentFiles().size(), 4);
    EXPECT_EQ(again.docs()->recentFiles(), (QStringList{paths[4], paths[3], paths[2], paths[1]}));
    QFile::remove(paths[3]);
    // Mru1 + 1 is the second entry, p3, whose file was just removed: choosing it reports an error
    // and drops it from the list.
    again.frame()->onCommand(cmd::Mru1 + 1);
    EXPECT_EQ(again.prompter.lastMessage(), QStringLiteral("文件打开错误！\n文件：%1\n原因：文件不存在").arg(paths[3]));
    EXPECT_EQ(again.docs()->recentFiles(), (QStringList{paths[4], paths[2], paths[1]}));
    // With p3 gone the second entry is now p2, which opens as the newest document.
    again.frame()->onCommand(cmd::Mru1 + 1);
    EXPECT_EQ(again.docs()->documents().last()->projectName, QStringLiteral("p2.vmx"));
    clearRecent();
}

TEST(Menus, SwitchWithTheProjectWindows)
{
    AppHarness h;
    ASSERT_EQ(h.frame()->currentMenu(), 129);
    // Closes the only project window; settle lets the closed window be deleted before the count.
    h.frame()->onCommand(cmd::Close);
    settle();
    EXPECT_EQ(h.windowCount(), 0);
    EXPECT_EQ(h.frame()->currentMenu(), 128);
    EXPECT_EQ(menuTitles(h.frame()), (QStringList{"文件(&F)", "视图(&V)", "帮助(&H)"}));
    // Project commands are greyed on the tool bar without a project.
    EXPECT_FALSE(h.frame()->commands()->actions(cmd::SwapLeftRight).first()->isEnabled());
    EXPECT_TRUE(h.frame()->commands()->actions(cmd::New).first()->isEnabled());
    // New brings back the project menu set and re-enables the project commands.
    h.frame()->onCommand(cmd::New);
    settle();
    EXPECT_EQ(h.frame()->currentMenu(), 129);
    EXPECT_TRUE(h.frame()->commands()->actions(cmd::SwapLeftRight).first()->isEnabled());
}

TEST(Menus, ToolBarOrderPromptsAndTips)
{
    AppHarness h;
    QList<int> ids;
    for (QAction* a : h.frame()->toolBar()->actions())
        ids << (a->isSeparator() ? 0 : a->data().toInt());
    const QList<int> expected = {57600, 57601, 32800, 57603, 0, 32900, 32808, 32809, 32813, 32903, 0,
                                 32779, 32778, 32784, 0, 32840, 32927, 32929, 0, 32908, 32861, 0,
                                 32794, 57607, 57664};
    EXPECT_EQ(ids, expected);
    QAction* import = h.frame()->commands()->actions(cmd::Import).first();
    EXPECT_EQ(import->statusTip(), QStringLiteral("导入模版、PSD 等图像文件"));
    EXPECT_EQ(import->toolTip(), QStringLiteral("导入图像"));
    EXPECT_EQ(CommandTable::toolTip(cmd::KeyTransparent), QStringLiteral("抠透明"));
    // The edit menu's delete item keeps its trailing blank, then names its key.
    QStringList editTexts;
    // Index 1 of the project menus is the edit menu.
    for (QAction* a : h.frame()->commands()->menus(CommandTable::ProjectMenu).at(1)->actions())
        editTexts << a->text();
    EXPECT_TRUE(editTexts.contains(QStringLiteral("删除(&D) \tDel")));
}

TEST(Files, SaveAsksForANameThenWritesAndClearsTheChange)
{
    QTemporaryDir dir;
    AppHarness h;
    CVemoDoc* doc = h.docs()->documents().first();
    addTop(*doc, "a", {0, 0, 1, 1}, solidImage(4, 4, 0xFF00FF00));
    doc->changed = 1;
    const QString path = dir.filePath(QStringLiteral("saved.vmx"));
    // The untitled project has no path, so Save asks for one, and the scripted prompter answers
    // with path.
    h.prompter.answerSave(path);
    h.frame()->onCommand(cmd::Save);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(h.prompter.entries().last().spec.defaultSuffix, QStringLiteral("vmx"));
    EXPECT_EQ(doc->changed, 0);
    EXPECT_EQ(h.docs()->titleOf(doc), QStringLiteral("saved.vmx"));
    EXPECT_EQ(h.docs()->recentFiles().first(), path);

    // The next save writes to the same file without asking.
    doc->changed = 1;
    // The project now has a file, so the Save prompt count stays at one.
    h.frame()->onCommand(cmd::Save);
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Save), 1);
    CVemoDoc back;
    EXPECT_TRUE(loadProject(back, path).complete);
    EXPECT_EQ(back.topLayerCount(), 1);

    // Save as template writes the layers only.
    const QString tpl = dir.filePath(QStringLiteral("layers.vmt"));
    // Template save prompts with its own filter, checked below.
    h.prompter.answerSave(tpl);
    h.frame()->onCommand(cmd::SaveTemplate);
    EXPECT_EQ(h.prompter.entries().last().spec.filter, QStringLiteral("模版文件(*.vmt)|*.vmt|"));
    CVemoDoc withTemplate;
    // loadTemplate reads the layers back into a fresh document.
    EXPECT_TRUE(loadTemplate(withTemplate, tpl).complete);
    EXPECT_EQ(withTemplate.topLayerCount(), 1);
    clearRecent();
}

TEST(Files, SavingKeepsTheZoomAndSaveAsRenamesTheTreeAndTheWindowList)
{
    QTemporaryDir dir;
    AppHarness h;
    CVemoView* view = h.frame()->activeView();
    CVemoDoc* doc = view->document();
    doc->canvasHeight = 12;   // tall: a load would shrink the zoom to fit
    addTop(*doc, "a", {0, 0, 1, 1}, solidImage(4, 4, 0xFF00FF00));
    doc->changed = 1;
    view->zoom = 1.5f;
    // The window list marks the changed project.
    QMenu* windows = h.frame()->commands()->menus(CommandTable::ProjectMenu).at(4);
    // Emitting aboutToShow makes the window menu rebuild its project entries; the last one names
    // this project with an asterisk while it is changed.
    Q_EMIT windows->aboutToShow();
    EXPECT_TRUE(windows->actions().last()->text().endsWith(QStringLiteral("新项目*")));

    const QString path = dir.filePath(QStringLiteral("renamed.vmx"));
    h.prompter.answerSave(path);
    h.frame()->onCommand(cmd::SaveAs);
    ASSERT_TRUE(QFile::exists(path));
    // The zoom stays at 1.5 after SaveAs, which a load of this 12 inch canvas would have shrunk.
    EXPECT_FLOAT_EQ(view->zoom, 1.5f);
    // settle runs the posted events before the resource tree's root name is read.
    settle();
    const QTreeWidgetItem* root = h.frame()->resourceTree()->tree()->projectItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("renamed.vmx"));
    Q_EMIT windows->aboutToShow();
    // After saving, the entry carries the new file name without the asterisk.
    EXPECT_TRUE(windows->actions().last()->text().endsWith(QStringLiteral("renamed.vmx")));
    h.frame()->onCommand(cmd::Save);
    EXPECT_FLOAT_EQ(view->zoom, 1.5f);
}

TEST(Files, FailedSavesAndOpensNameTheFileAndTheCause)
{
    QTemporaryDir dir;
    AppHarness h;
    CVemoDoc* doc = h.docs()->documents().first();
    addTop(*doc, "a", {0, 0, 1, 1}, solidImage(4, 4, 0xFF00FF00));
    // The folder gone does not exist, so the save fails and the message names both the file and
    // that folder.
    const QString nowhere = dir.filePath(QStringLiteral("gone/p.vmx"));
    h.prompter.answerSave(nowhere);
    h.frame()->onCommand(cmd::SaveAs);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("文件保存失败！\n文件：%1\n原因：文件夹“%2”不存在")
                                            .arg(nowhere, dir.filePath(QStringLiteral("gone"))));

    // A project cut short names its size.
    const QString whole = writeProject(dir.filePath(QStringLiteral("whole.vmx")));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Truncated to 30 bytes; the open error reports that size.
    ASSERT_TRUE(file.resize(30));
    file.close();
    h.docs()->openDocument(whole);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("文件打开错误！\n文件：%1\n原因：文件已损坏或不完整（共 30 字节）").arg(whole));
}

TEST(Files, ClosingAChangedProjectAsksFirst)
{
    AppHarness h;
    CVemoDoc* doc = h.docs()->documents().first();
    doc->changed = 1;
    QMdiSubWindow* window = h.frame()->mdiArea()->subWindowList().first();
    // Cancel answers the save question, so the window and its project stay open.
    h.prompter.answerYesNoCancel(Prompter::Answer::Cancel);
    window->close();
    settle();
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_EQ(h.prompter.questions().size(), 1);
    EXPECT_EQ(h.docs()->firstView(doc)->quietFocus, 0);

    // No discards the change: the window closes and the document list empties.
    h.prompter.answerYesNoCancel(Prompter::Answer::No);
    window->close();
    settle();
    EXPECT_EQ(h.windowCount(), 0);
    EXPECT_TRUE(h.docs()->documents().isEmpty());
}

TEST(Windows, NewWindowShowsTheSameProjectTwice)
{
    AppHarness h;
    CVemoDoc* doc = h.docs()->documents().first();
    h.frame()->onCommand(cmd::NewWindow);
    settle();
    // Two windows on one project: titles gain :1 and :2 suffixes.
    ASSERT_EQ(h.windowCount(), 2);
    EXPECT_EQ(h.docs()->views(doc).size(), 2);
    QStringList titles;
    for (QMdiSubWindow* w : h.frame()->mdiArea()->subWindowList())
        titles << w->windowTitle();
    EXPECT_EQ(titles, (QStringList{"新项目:1[*]", "新项目:2[*]"}));
    // Closing one of two windows asks nothing even when changed.
    doc->changed = 1;
    h.frame()->mdiArea()->subWindowList().last()->close();
    settle();
    EXPECT_EQ(h.windowCount(), 1);
    EXPECT_TRUE(h.prompter.questions().isEmpty());
    // With one window left the suffix goes away.
    EXPECT_EQ(h.frame()->mdiArea()->subWindowList().first()->windowTitle(), QStringLiteral("新项目[*]"));
    // Tile and Cascade run with a single window; the test only requires that they return.
    h.frame()->onCommand(cmd::Tile);
    h.frame()->onCommand(cmd::Cascade);
}

TEST(Drops, OnTheFrameAreRoutedByType)
{
    clearRecent();
    QTemporaryDir dir;
    const QString a = writeProject(dir.filePath(QStringLiteral("a.vmx")));
    const QString b = writeProject(dir.filePath(QStringLiteral("b.vmx")));
    AppHarness h;
    // A project dropped on the frame opens beside the start-up project, without messages.
    dropOn(h.frame(), {a});
    EXPECT_EQ(h.docs()->documents().size(), 2);
    EXPECT_TRUE(h.prompter.messages().isEmpty());

    // Every project dropped opens (one already open comes to the front).
    dropOn(h.frame(), {b, a});
    EXPECT_TRUE(h.prompter.messages().isEmpty());
    // b opens and a, already open, is brought forward, giving three documents.
    EXPECT_EQ(h.docs()->documents().size(), 3);

    CVemoDoc tplDoc;
    addTop(tplDoc, "from template", {0, 0, 1, 1}, solidImage(4, 4, 0xFFFFFFFF));
    const QString tpl = dir.filePath(QStringLiteral("t.vmt"));
    ASSERT_TRUE(saveTemplate(tplDoc, tpl).ok);

    // On a view the template is imported into its project.
    CVemoView* view = h.frame()->activeView();
    ASSERT_NE(view, nullptr);
    const int before = view->document()->topLayerCount();
    // viewActivated must fire at least once during the import, as the spy counts below.
    QSignalSpy rebuilt(h.frame(), &CMainFrame::viewActivated);
    // The template goes to the view's viewport, adding its one layer under its saved name and
    // marking the project changed.
    dropOn(view->viewport(), {tpl});
    EXPECT_EQ(view->document()->topLayerCount(), before + 1);
    EXPECT_EQ(view->document()->lastLayer->name, QStringLiteral("from template"));
    EXPECT_GE(rebuilt.count(), 1);
    EXPECT_EQ(view->document()->changed, 1);
    clearRecent();
}

TEST(Drops, APhotoOnAnEmptyFrameMakesANewProjectFirst)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(solidImage(40, 30, 0xFF808080).save(jpeg, "JPEG"));
    AppHarness h;
    // Closing the start-up project first leaves the frame empty.
    h.frame()->onCommand(cmd::Close);
    settle();
    ASSERT_EQ(h.windowCount(), 0);
    // A JPEG on an empty frame creates an untitled project holding the photo as its first layer,
    // named after the file, at the image's 40 by 30 pixels.
    dropOn(h.frame(), {jpeg});
    settle();
    ASSERT_EQ(h.windowCount(), 1);
    CVemoDoc* doc = h.docs()->documents().first();
    EXPECT_EQ(doc->projectName, QStringLiteral("新项目"));
    ASSERT_NE(doc->firstLayer, nullptr);
    EXPECT_EQ(doc->firstLayer->name, QStringLiteral("photo.jpg"));
    EXPECT_EQ(doc->firstLayer->leftImage.size(), QSize(40, 30));
    EXPECT_TRUE(h.prompter.messages().isEmpty());
}

TEST(ContextMenu, RightPressOnViewOrToolBarOpensIt)
{
    AppHarness h;
    QMenu* menu = h.frame()->commands()->contextMenu();
    QStringList texts;
    // Separators are skipped; only item texts are compared.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{"导入", "导入右图", "导出左图", "导出右图", "替换左图", "替换右图", "左右交换",
                                  "删除", "适合光栅", "扩展边缘", "透明", "抠蓝"}));
    CVemoView* view = h.frame()->activeView();
    ASSERT_NE(view, nullptr);
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_TRUE(menu->isVisible());
    // Hidden after each check, so the next isVisible reflects only the next press.
    menu->hide();
    QTest::mousePress(h.frame()->toolBar(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // A left press on the view must not open the menu.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(menu->isVisible());
}

TEST(Keys, DeleteKeyDeletesAndF1OpensHelp)
{
    AppHarness h;
    CVemoView* view = h.frame()->activeView();
    ASSERT_NE(view, nullptr);
    Layer* l = addTop(*view->document(), "l", {0, 0, 1, 1}, solidImage(4, 4, 0xFFFFFFFF));
    view->setCurrentLayer(l);
    // The frame is activated and the view focused, and settle runs the resulting events before any
    // key is sent.
    h.frame()->activateWindow();
    view->setFocus();
    settle();
    // F1 opens the help file through the prompter, recorded as its only entry, of kind Url.
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_EQ(h.prompter.entries().size(), 1);
    EXPECT_EQ(h.prompter.entries().first().kind, ScriptedPrompter::Kind::Url);
    EXPECT_TRUE(h.prompter.entries().first().text.endsWith(QStringLiteral("/help.html")));
    // Delete removes the current layer, the only one, so the document is left with no first layer.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(view->document()->firstLayer, nullptr);
    // The Right and Left arrows switch showLeft between 0 and 1.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->showLeft, 0);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->showLeft, 1);
    view->finishRendering();
}

TEST(Help, AboutHelpAndTheMakersPage)
{
    AppHarness h;
    // About opens one dialog with the about title.
    h.frame()->onCommand(cmd::About);
    ASSERT_EQ(h.prompter.count(ScriptedPrompter::Kind::Dialog), 1);
    EXPECT_EQ(h.prompter.entries().last().title, QStringLiteral("关于 Vemo"));
    h.frame()->onCommand(cmd::Help);
    ASSERT_EQ(h.prompter.entries().last().kind, ScriptedPrompter::Kind::Url);
    EXPECT_TRUE(h.prompter.entries().last().text.endsWith(QStringLiteral("/help.html")));
    // Without a maker's page 更多帮助 opens the help file's own section.
    QSettings().remove(QStringLiteral("Help"));
    // With the Help group removed from settings, more help falls back to the help file's #more
    // anchor.
    h.frame()->onCommand(cmd::MoreHelp);
    EXPECT_TRUE(h.prompter.entries().last().text.endsWith(QStringLiteral("/help.html#more")));
    // A MakerPage setting is opened as given, then removed again so later runs start without it.
    QSettings().setValue(QStringLiteral("Help/MakerPage"), QStringLiteral("https://maker.example/vemo"));
    h.frame()->onCommand(cmd::MoreHelp);
    EXPECT_EQ(h.prompter.entries().last().text, QStringLiteral("https://maker.example/vemo"));
    QSettings().remove(QStringLiteral("Help"));
    // Without a browser the user is told, not left waiting.
    h.prompter.setBrowser(false);
    // With the scripted browser unavailable, Help shows a message instead of recording a Url.
    h.frame()->onCommand(cmd::Help);
    EXPECT_TRUE(h.prompter.lastMessage().startsWith(QStringLiteral("无法打开“"))) << h.prompter.lastMessage().toStdString();
    EXPECT_TRUE(h.prompter.lastMessage().contains(QStringLiteral("浏览器")));
}

TEST(Menus, AnaglyphMethodIsOneCheckedChoiceTheRedCyanViewUses)
{
    AppHarness h;
    ASSERT_EQ(h.frame()->currentMenu(), 129);
    QMenu* viewMenu = h.frame()->commands()->menus(CommandTable::ProjectMenu).at(2);
    ASSERT_EQ(viewMenu->title(), QStringLiteral("视图(&V)"));
    QMenu* methods = nullptr;
    // Finds the anaglyph method submenu in the view menu by its text.
    for (QAction* a : viewMenu->actions())
        if (a->menu() && a->text() == QStringLiteral("红蓝方法"))
            methods = a->menu();
    ASSERT_NE(methods, nullptr);
    const QList<QAction*> items = methods->actions();
    ASSERT_EQ(items.size(), 4);
    // Of the four methods, the first is checked at start.
    EXPECT_TRUE(items[0]->isChecked());

    CVemoView* view = h.frame()->activeView();
    ASSERT_NE(view, nullptr);
    // A pair layer with a reddish left and a bluish right image, both 6 by 9 pixels over 6 by 9
    // inches.
    Layer* pair = addTop(*view->document(), "pair", {0, 0, 6, 9}, solidImage(6, 9, 0xFFC83C14));
    pair->rightImage = solidImage(6, 9, 0xFF1E78DC);
    pair->kind = LayerKind::Pair;
    view->LayoutCanvas(true);

    items[1]->trigger();   // 彩色
    view->finishRendering();
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
    // The colour method takes red from the left image and green and blue from the right: 0xC8 from
    // 0xFFC83C14, and 0x78 and 0xDC from 0xFF1E78DC.
    EXPECT_EQ(view->composite.pixel(100, 100), qRgb(0xC8, 0x78, 0xDC));
    items[0]->trigger();   // back to grey for the tests that follow
    view->finishRendering();
    const int yl = anaglyphLuminance(0xFFC83C14), yr = anaglyphLuminance(0xFF1E78DC);
    // The grey method puts the left image's luminance in red and the right's in green and blue, as
    // computed by anaglyphLuminance.
    EXPECT_EQ(view->composite.pixel(100, 100), qRgb(yl, yr, yr));
}

TEST(Commands, SimulateFramesComputesTheViewpointsAndPrintSetupWorksWithoutAProject)
{
    AppHarness h;
    CVemoView* view = h.frame()->activeView();
    ASSERT_NE(view, nullptr);
    // With no layers the command refuses with a message.
    h.frame()->onCommand(cmd::SimulateFrames);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有可显示的图层！"));
    addTop(*view->document(), "a", {0, 0, 1, 1}, solidImage(4, 4, 0xFF00FF00));
    // Clears the prompter log so the dialog count below starts from zero.
    h.prompter.clear();
    h.frame()->onCommand(cmd::SimulateFrames);
    // The frame computation dialog opens (answered with cancel here).
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Dialog), 1);

    // Print setup is then run with no project window open.
    h.frame()->onCommand(cmd::Close);
    settle();
    ASSERT_EQ(h.windowCount(), 0);
    h.prompter.clear();
    h.frame()->onCommand(cmd::PrintSetup);
    // The expectation depends on the machine: without a default printer a message suggests
    // printing to PDF, otherwise one dialog opens.
    if (QPrinterInfo::defaultPrinter().isNull())
        EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有安装打印机；打印时可以选择打印到 PDF 文件。"));
    else
        EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Dialog), 1);
}
