// A Chinese program throughout: Qt's own dialogs, file filters and the
// texts of every window; which view is shown; what became of a written
// file; the zoom that shows the whole canvas.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "app/aboutdlg.h"
#include "ui/commandids.h"
#include "app/commandtable.h"
#include "app/documentmanager.h"
#include "app/mainframe.h"
#include "ui/prompter.h"
#include "app/vemoapp.h"
#include "contour/cabling.h"
#include "fixtures.h"
#include "frames/demo.h"
#include "frames/runframe.h"
#include "guiharness.h"
#include "model/projectfile.h"
#include "ui/areaname.h"
#include "print/previewdlg.h"
#include "print/testpagedlg.h"
#include "tools/patchdlg.h"
#include "tools/photorevise.h"

namespace {

// Every text a window shows: labels, buttons, group titles, fields, tool
// tips of tool buttons, menu entries, window titles.
QStringList shownTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text() << b->toolTip();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            texts << e->text() << e->placeholderText();
        if (!w->isWindow() || w == window)
            continue;
        texts << w->windowTitle();
    }
    // Actions that sit in no menu or bar (the title of a context menu) are never seen.
    for (QAction* a : window->findChildren<QAction*>())
        if (!a->associatedObjects().isEmpty())
            texts << a->text() << a->toolTip();
    return texts;
}

// Words in Latin letters a user may meet: names, keys, file types (and
// single letters: mnemonics, coordinates).
const QStringList kAllowedWords = {
    "Vemo", "Tab", "Shift", "Ctrl", "Del", "Ins", "png", "jpg", "bmp", "psd", "pds", "vmx", "vmt", "LPI", "lpi", "dpi", "PSD", "JPEG", "PNG", "BMP", "TIFF", "MPO", "GIF", "WebP",
    "Dubois", // the anaglyph method is known by its author's name
};

// The words of a text written in Latin letters only that are neither
// names nor keys: placeholders ("Static") and English units ("inch").
QStringList strayWords(const QStringList& texts)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    QStringList stray;
    for (const QString& text : texts) {
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            if (w.size() > 1 && !kAllowedWords.contains(w))
                stray << w + QStringLiteral(" in \"") + text + QLatin1Char('"');
        }
    }
    return stray;
}

bool hasPureRed(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000)
                return true;
    return false;
}

} // namespace

TEST(Language, QtsOwnDialogsSpeakChinese)
{
    ASSERT_TRUE(CVemoApp::installQtTranslations());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save
                         | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_TRUE(box.button(QDialogButtonBox::Save)->text().contains(QStringLiteral("保存")));
    EXPECT_TRUE(box.button(QDialogButtonBox::Open)->text().contains(QStringLiteral("打开")));

    QFileDialog dialog(nullptr, QStringLiteral("打开"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_FALSE(labels.filter(QStringLiteral("文件")).isEmpty()) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.filter(QStringLiteral("Look in")).isEmpty());
}

TEST(Language, FileFiltersNameTheirPatternsOnce)
{
    struct Case {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"图形文件(*.jpg)|*.jpg|", "图形文件 (*.jpg)"},
        {"Vemo Files (*.vmx)|*.vmx|所有文件(*.*)|*|", "Vemo Files (*.vmx);;所有文件 (*)"},
        // The description's own list disagrees with the patterns: the patterns win.
        {"图形文件(*.vmt;*.psd;*.bmp;*.jpg;*.png)|*.vmt;*.psd;*.jpg;*.png;*.bmp|", "图形文件 (*.vmt *.psd *.jpg *.png *.bmp)"},
        {"图形文件（*.bmp;*.jpg;*.png)|*.jpg;*.png;*.bmp|", "图形文件 (*.jpg *.png *.bmp)"},
        {"png格式|*.png|", "png格式 (*.png)"},
        {"*.bmp|*.bmp|*.jpg|*.jpg|*.tif|*.tif|", "*.bmp;;*.jpg;;*.tif"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtFileFilter(QString::fromUtf8(c.filter)), QString::fromUtf8(c.qt)) << c.filter;

    // Qt reads the patterns back from the text it is given.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(qtFileFilter(QStringLiteral("图形文件(*.bmp;*.jpg)|*.jpg;*.bmp|")));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("图形文件 (*.jpg *.bmp)")});
}

TEST(Language, NoWindowShowsPlaceholdersOrEnglishUnits)
{
    // The program always speaks Chinese; so does this test, whatever ran before it.
    ASSERT_TRUE(CVemoApp::installQtTranslations());
    Layer pair;
    pair.leftImage = solidImage(60, 40, 0xFF808080);
    pair.rightImage = solidImage(60, 40, 0xFF808080);
    pair.width = 1, pair.height = 1;

    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<CAboutDlg>());
    windows.push_back(std::make_unique<CAreaName>());
    windows.push_back(std::make_unique<CTestPage>());
    for (int unit : {0, 1, 2})
        windows.push_back(std::make_unique<CPreviewDlg>(solidImage(30, 40, 0xFFFFFFFF), 6, 9, 50, unit, nullptr));
    windows.push_back(std::make_unique<CPatch>(solidImage(60, 40, 0xFF808080)));
    windows.push_back(std::make_unique<CPhotoRevise>(pair));
    windows.push_back(std::make_unique<CCabling>(&pair, nullptr));
    windows.push_back(std::make_unique<CRunFrame>());
    windows.push_back(std::make_unique<CDemo>(15));
    for (const auto& w : windows) {
        w->show();
        QApplication::processEvents();
        const QStringList stray = strayWords(shownTexts(w.get()));
        EXPECT_TRUE(stray.isEmpty()) << w->metaObject()->className() << ": " << stray.join(", ").toStdString();
        // The tool windows tell their keys in one line, whole and clear of the buttons.
        if (qobject_cast<CPatch*>(w.get()) || qobject_cast<CPhotoRevise*>(w.get())) {
            auto* hint = w->findChild<QLabel*>(QStringLiteral("keyHint"));
            ASSERT_NE(hint, nullptr) << w->metaObject()->className();
            EXPECT_TRUE(hint->isVisible());
            EXPECT_TRUE(hint->text().contains(QStringLiteral("滚轮")));
            EXPECT_TRUE(w->rect().contains(hint->geometry()));
            EXPECT_LE(hint->sizeHint().width(), hint->width()) << w->metaObject()->className();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                EXPECT_FALSE(b->geometry().intersects(hint->geometry())) << b->text().toStdString();
        }
        w->hide();
    }

    AppHarness h;
    ASSERT_TRUE(h.started);
    const QStringList stray = strayWords(shownTexts(h.frame()));
    EXPECT_TRUE(stray.isEmpty()) << stray.join(", ").toStdString();

    // The paper field says why it names no paper.
    CPreviewDlg preview(solidImage(30, 40, 0xFFFFFFFF), 6, 9, 50, 2, nullptr);
    EXPECT_EQ(preview.findChild<QLineEdit*>(QStringLiteral("paperName"))->text(), QStringLiteral("无打印机（输出到文件）"));
    EXPECT_EQ(preview.findChild<QLineEdit*>(QStringLiteral("paperWidth"))->text(), QStringLiteral("152.40毫米"));
}

TEST(ViewModeGroup, FollowsTheArrowKeysAndSurvivesEditsAndDialogs)
{
    AppHarness h;
    ASSERT_TRUE(h.started);
    CVemoView* view = h.frame()->activeView();
    ASSERT_NE(view, nullptr);
    Layer* l = addTop(*view->document(), "a", {1, 1, 1, 1}, solidImage(8, 8, 0xFFFFFFFF));
    l->depth = 20;
    view->Recompose();
    view->finishRendering();

    QActionGroup* group = h.frame()->commands()->viewModes();
    ASSERT_EQ(group->actions().size(), 3);
    ASSERT_NE(group->checkedAction(), nullptr);
    EXPECT_EQ(group->checkedAction()->data().toInt(), int(cmd::LeftView));
    // Menu and tool bar hold the same three actions, so they cannot disagree.
    QMenu* edit = h.frame()->commands()->menus(CommandTable::ProjectMenu).at(1);
    for (QAction* a : group->actions()) {
        EXPECT_TRUE(a->isCheckable());
        EXPECT_TRUE(edit->actions().contains(a)) << a->text().toStdString();
        EXPECT_TRUE(h.frame()->toolBar()->actions().contains(a)) << a->text().toStdString();
    }

    h.frame()->activateWindow();
    view->setFocus();
    settle();
    const struct {
        Qt::Key key;
        int id;
    } steps[] = {{Qt::Key_Right, cmd::RightView}, {Qt::Key_Up, cmd::AnaglyphView}, {Qt::Key_Left, cmd::LeftView},
                 {Qt::Key_Up, cmd::AnaglyphView}};
    for (const auto& s : steps) {
        QTest::keyClick(view, s.key);
        ASSERT_NE(group->checkedAction(), nullptr);
        EXPECT_EQ(group->checkedAction()->data().toInt(), s.id) << s.key;
    }
    view->finishRendering();
    ASSERT_TRUE(hasPureRed(view->composite));   // white seen by the left eye only

    // An edit (moving the layer with the mouse) renders the red-cyan view again.
    const QPoint from(view->originX + 108, view->originY + 108);
    view->setCurrentLayer(l);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(view->viewport(), from + QPoint(40, 0));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
    view->finishRendering();
    EXPECT_GT(l->x, 1.3f);
    EXPECT_TRUE(hasPureRed(view->composite));
    EXPECT_EQ(group->checkedAction()->data().toInt(), int(cmd::AnaglyphView));

    // So does a tool dialog that ends with OK.
    h.prompter.answerDialog(QDialog::Accepted);
    h.frame()->onCommand(cmd::LocalPatch);
    view->finishRendering();
    EXPECT_EQ(h.prompter.count(ScriptedPrompter::Kind::Dialog), 1);
    EXPECT_TRUE(hasPureRed(view->composite));

    // Each project window has its own mode; the group shows the active one's.
    h.frame()->onCommand(cmd::New);
    settle();
    ASSERT_NE(h.frame()->activeView(), view);
    EXPECT_EQ(group->checkedAction()->data().toInt(), int(cmd::LeftView));
    h.frame()->mdiArea()->setActiveSubWindow(h.frame()->mdiArea()->subWindowList().first());
    settle();
    EXPECT_EQ(group->checkedAction()->data().toInt(), int(cmd::AnaglyphView));

    // A click on the tool bar's button works like the key.
    QAction* left = h.frame()->commands()->actions(cmd::LeftView).first();
    QWidget* button = h.frame()->toolBar()->widgetForAction(left);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    view->finishRendering();
    EXPECT_TRUE(left->isChecked());
    EXPECT_FALSE(hasPureRed(view->composite));
}

TEST(StatusBar, NamesTheWrittenFile)
{
    QTemporaryDir dir;
    AppHarness h;
    ASSERT_TRUE(h.started);
    CVemoDoc* doc = h.frame()->activeView()->document();
    const QString path = dir.filePath(QStringLiteral("p.vmx"));
    h.prompter.answerSave(path);
    h.frame()->onCommand(cmd::Save);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(h.frame()->statusBar()->currentMessage(), QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path));

    const QString tpl = dir.filePath(QStringLiteral("t.vmt"));
    h.prompter.answerSave(tpl);
    h.frame()->onCommand(cmd::SaveTemplate);
    EXPECT_TRUE(h.frame()->statusBar()->currentMessage().endsWith(QDir::toNativeSeparators(tpl)));
    EXPECT_EQ(doc->changed, 0);
}

TEST(ZoomToFit, ShowsTheWholeCanvasAndSmallProjectsOpenWithIt)
{
    ViewHarness h(QSize(800, 500));
    h.doc.canvasWidth = 6, h.doc.canvasHeight = 9;   // 432 x 648 at 72 dpi
    h.relayout();
    QSignalSpy zoomed(h.view.get(), &CVemoView::zoomChanged);
    h.command(cmd::ZoomToFit);
    EXPECT_NEAR(h.view->zoom, 500.0 / 648.0, 1e-3);
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_EQ(h.view->horizontalScrollBar()->maximum(), 0);   // nothing left to scroll
    EXPECT_EQ(h.view->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(int(648 * h.view->zoom), 500);
    EXPECT_GE(int(648 * h.view->zoom), 499);

    // A wide canvas is limited by the width.
    h.doc.canvasWidth = 20, h.doc.canvasHeight = 2;
    h.relayout();
    h.command(cmd::ZoomToFit);
    EXPECT_NEAR(h.view->zoom, 800.0 / 1440.0, 1e-3);

    // The first picture dropped on an empty project sizes the canvas; a
    // small one is shown whole, not as a speck.
    {
        ViewHarness drop(QSize(800, 500));
        QImage photo = solidImage(100, 80, 0xFF336699);
        photo.setDotsPerMeterX(2835), photo.setDotsPerMeterY(2835);   // 72 dpi
        QTemporaryDir photos;
        const QString png = photos.filePath(QStringLiteral("small.png"));
        ASSERT_TRUE(photo.save(png));
        drop.view->dropFiles({png});
        drop.view->finishRendering();
        EXPECT_NEAR(drop.doc.canvasWidth, 100.0 / 72, 0.01);
        EXPECT_GT(drop.view->zoom, 6.0f);
        EXPECT_FLOAT_EQ(drop.view->zoom, drop.view->fitZoom());
        EXPECT_GE(int(drop.view->composite.height() * drop.view->zoom), 499);
        // A second picture leaves the zoom alone.
        const float zoom = drop.view->zoom;
        drop.view->dropFiles({png});
        EXPECT_EQ(drop.view->zoom, zoom);
    }

    // Through the menu: a small project opens fitted, a large one as before.
    QTemporaryDir dir;
    CVemoDoc small;
    small.canvasWidth = 2, small.canvasHeight = 1.5f;
    const QString smallPath = dir.filePath(QStringLiteral("small.vmx"));
    ASSERT_TRUE(saveProject(small, smallPath).ok);
    CVemoDoc large;   // 6 x 9 inches: 0.8 of 8 inches high
    large.canvasHeight = 10;
    const QString largePath = dir.filePath(QStringLiteral("large.vmx"));
    ASSERT_TRUE(saveProject(large, largePath).ok);

    AppHarness app({smallPath});
    ASSERT_TRUE(app.started);
    CVemoView* view = app.frame()->activeView();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->zoom, 1.5f);
    EXPECT_FLOAT_EQ(view->zoom, view->fitZoom());
    app.docs()->openDocument(largePath);
    EXPECT_FLOAT_EQ(app.frame()->activeView()->zoom, 0.8f);
    QAction* fit = app.frame()->commands()->actions(cmd::ZoomToFit).first();
    EXPECT_EQ(fit->text(), QStringLiteral("适合窗口"));
    EXPECT_TRUE(fit->isEnabled());
}
