// The contour tool dialog: separating, clearing, entering sub-layers,
// exiting, and the worker's preview.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "contour/separation.h"
#include "fixtures.h"
#include "model/imaging.h"
#include "toolfixture.h"

namespace {

QStringList listEntries(const CCabling& dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.subLayerList->count(); ++i)
        out << dialog.subLayerList->itemText(i);
    return out;
}

// A disc of opaque pixels in a transparent square, as a PSD layer brings it.
QImage discImage(int size)
{
    QImage image = img::create(size, size);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
    return image;
}

Layer* addPsdLayer(Layer* owner, const QRectF& inches, const QImage& pixels)
{
    Layer* sub = addSub(owner, QStringLiteral("psd"), inches, pixels);
    sub->kind = LayerKind::PsdLayer;
    return sub;
}

// A closed rectangle drawn with the rectangle tool.
void drawRectangle(ToolFixture& f, QPointF a, QPointF b)
{
    f.chooseFromMenu(penCmd::Rectangle);
    f.drag(f.at(a.x(), a.y()), f.at(b.x(), b.y()));
}

} // namespace

TEST(Cabling, OpensWithItsControlsAndTheOwnersSubLayers)
{
    ToolFixture f;
    addSub(f.owner, QStringLiteral("s1"), QRectF(0, 0, 0.5, 0.5), coordImage(50, 50));
    addSub(f.owner, QStringLiteral("s2"), QRectF(0, 0, 0.5, 0.5), coordImage(50, 50));
    f.open();
    EXPECT_EQ(f.dialog->windowTitle(), QStringLiteral("布线操作窗口"));
    EXPECT_EQ(listEntries(*f.dialog), (QStringList{"s1", "s2"}));
    EXPECT_EQ(f.dialog->subLayerList->currentIndex(), -1);
    EXPECT_EQ(f.dialog->subLayer, nullptr);
    EXPECT_EQ(f.view()->geometry().top(), CCabling::kTopRow);
    EXPECT_EQ(f.view()->frontImage.cacheKey(), f.owner->leftImage.cacheKey());
    EXPECT_EQ(f.view()->resultImage.size(), f.owner->leftImage.size());
    // Resizing keeps the buttons at the right edge.
    f.dialog->resize(1000, 600);
    auto* exit = f.dialog->findChild<QWidget*>(QStringLiteral("button2"));
    EXPECT_EQ(exit->geometry(), QRect(1000 - 80, 10, 50, 24));
    EXPECT_EQ(f.view()->height(), 600 - CCabling::kTopRow);
    // The first pass ran: no sub-layer has a right image yet, so the
    // result is black.
    EXPECT_GE(f.dialog->worker().passCount(), 1);
    EXPECT_EQ(f.view()->resultImage.pixel(10, 10), 0xFF000000u);
}

TEST(Cabling, SeparatingARectangleMakesARegionSubLayerAtTheFront)
{
    ToolFixture f;
    Layer* older = addSub(f.owner, QStringLiteral("old"), QRectF(0, 0, 0.5, 0.5), coordImage(50, 50));
    f.open();
    drawRectangle(f, {40, 30}, {140, 110});
    // Every side position 6 pixels right: the right image is the region moved by 6.
    f.drag(f.at(10, 140, true), f.at(16, 140, true), Qt::ControlModifier);
    f.keyUp(Qt::Key_Control);
    ContourSet* drawn = &f.set();
    f.prompter.names << QStringLiteral("A");
    f.clickButton(CCabling::kSeparateButton);

    Layer* a = f.owner->firstChild;
    ASSERT_NE(a, older);
    EXPECT_EQ(a->next, older);
    EXPECT_EQ(a->name, QStringLiteral("A"));
    EXPECT_EQ(a->ownerName, QStringLiteral("owner"));
    EXPECT_EQ(a->kind, 0x12);
    EXPECT_EQ(a->visible, 1);
    EXPECT_EQ(a->depth, 0);
    EXPECT_EQ(a->contour.get(), drawn);
    ASSERT_FALSE(a->spans.empty());
    EXPECT_EQ(listEntries(*f.dialog), (QStringList{"old", "A"}));
    EXPECT_EQ(f.dialog->subLayerList->currentIndex(), -1);
    EXPECT_TRUE(f.dialog->layersAdded());
    // The view starts a new empty contour.
    EXPECT_NE(&f.set(), drawn);
    EXPECT_EQ(f.set().root, nullptr);
    EXPECT_EQ(f.prompter.count(ScriptedPrompter::Kind::Dialog), 1);
    EXPECT_EQ(f.prompter.entries().last().title, QStringLiteral("分区名"));

    // The left image is the region cut out of the owner, transparent outside.
    const QImage& left = a->leftImage;
    const QImage& right = a->rightImage;
    ASSERT_FALSE(left.isNull());
    ASSERT_FALSE(right.isNull());
    const int bx = int(std::lround(a->x * 100)), by = int(std::lround(a->y * 100));
    EXPECT_NEAR(bx, 42, 2);
    EXPECT_NEAR(by, 32, 2);
    EXPECT_EQ(left.pixel(50 - bx, 60 - by), f.owner->leftImage.pixel(50, 60));
    EXPECT_EQ(left.pixel(0, 0) >> 24, 0u);
    // The right image is warped: the same picture 6 columns further right.
    EXPECT_EQ(right.pixel(50 - bx + 6, 60 - by), f.owner->leftImage.pixel(50, 60));
    EXPECT_EQ(right.pixel(100 - bx + 6, 90 - by), f.owner->leftImage.pixel(100, 90));
    EXPECT_NE(right.pixel(50 - bx, 60 - by), left.pixel(50 - bx, 60 - by));

    // The worker composes the new sub-layer's right image into the result.
    f.settle();
    EXPECT_EQ(f.view()->resultImage.pixel(56, 60), f.owner->leftImage.pixel(50, 60));
}

TEST(Cabling, SeparatingNeedsAUsableContourAndAName)
{
    ToolFixture f;
    f.open();
    f.clickButton(CCabling::kSeparateButton);
    EXPECT_EQ(f.prompter.messages(), QStringList{QStringLiteral("无布线操作或布线不完整！")});
    EXPECT_EQ(f.prompter.count(ScriptedPrompter::Kind::Dialog), 0);

    // An open line in the middle cannot be separated either.
    f.click(f.at(100, 0));
    f.click(f.at(100, 149));
    f.clickButton(CCabling::kSeparateButton);
    EXPECT_EQ(f.prompter.messages().size(), 2);

    // Cancelling the name dialog creates nothing and keeps the contour.
    ToolFixture g;
    g.open();
    drawRectangle(g, {40, 30}, {140, 110});
    ContourSet* drawn = &g.set();
    g.prompter.names << QString();
    g.clickButton(CCabling::kSeparateButton);
    EXPECT_EQ(g.owner->firstChild, nullptr);
    EXPECT_EQ(&g.set(), drawn);
    EXPECT_EQ(g.dialog->subLayerList->count(), 0);
}

TEST(Cabling, EdgeLinesGiveStripKinds)
{
    struct Case {
        double x;
        uint16_t kind;
    };
    for (const Case c : {Case{20, LayerKind::LeftStrip}, Case{180, LayerKind::RightStrip}}) {
        ToolFixture f;
        f.owner->kind = LayerKind::Single;
        f.open();
        // From the top edge to the bottom edge within a quarter of the picture.
        f.click(f.at(c.x, 0));
        f.click(f.at(c.x + 5, 75));
        f.click(f.at(c.x, 149));
        // The side line 8 pixels right of the front line gives the strip its width.
        f.drag(f.at(100, 75, true), f.at(108, 75, true), Qt::ControlModifier);
        f.keyUp(Qt::Key_Control);
        f.prompter.names << QStringLiteral("edge");
        f.clickButton(CCabling::kSeparateButton);
        ASSERT_TRUE(f.owner->firstChild) << c.x;
        EXPECT_EQ(f.owner->firstChild->kind, c.kind);
        EXPECT_TRUE(f.prompter.messages().isEmpty()) << f.prompter.lastMessage().toStdString();
    }
}

TEST(Cabling, AFailedSeparationAddsNothingAndKeepsTheContour)
{
    ToolFixture f;
    f.open();
    drawRectangle(f, {40, 30}, {140, 110});
    // One anchor's side position beyond the picture's right edge.
    f.click(f.at(138, 108));
    ASSERT_TRUE(f.set().current);
    f.set().current->sideX = 260;
    ContourSet* drawn = &f.set();
    f.prompter.names << QStringLiteral("A");
    f.clickButton(CCabling::kSeparateButton);
    EXPECT_EQ(f.prompter.lastMessage(), QStringLiteral("锚点超界，请注意！"));
    EXPECT_EQ(f.owner->firstChild, nullptr);
    EXPECT_EQ(&f.set(), drawn);
    EXPECT_EQ(f.view()->contour, drawn);
}

TEST(Cabling, PsdSubLayerWithoutContourIsTracedAndCentred)
{
    ToolFixture f(1200, 900);
    Layer* psd = addPsdLayer(f.owner, QRectF(8, 6, 2, 2), discImage(200));
    f.dialog = std::make_unique<CCabling>(f.owner, psd);
    ASSERT_TRUE(psd->contour);
    // Until the first pass is taken over, the right image is the left one.
    EXPECT_EQ(psd->rightImage.cacheKey(), psd->leftImage.cacheKey());
    f.show(f.dialog->size());   // the size the view was centred in
    const ContourSet& set = *psd->contour;
    ASSERT_GT(set.anchorCount, 3);
    // The outline runs round the disc (pixels 840 … 960, 640 … 760 of the owner).
    forEachPreOrder(set.root, [](Anchor* a) {
        EXPECT_GE(a->frontX, 838);
        EXPECT_LE(a->frontX, 962);
        EXPECT_GE(a->frontY, 638);
        EXPECT_LE(a->frontY, 762);
    });
    EXPECT_EQ(f.dialog->subLayer, psd);
    EXPECT_EQ(f.dialog->subLayerList->currentText(), QStringLiteral("psd"));
    EXPECT_EQ(f.view()->contour, psd->contour.get());

    // The view is centred on the first anchor.
    const CPhotoView* v = f.view();
    const int hx = std::clamp(int(set.root->frontX - v->paneWidth / 2), 0, v->horizontalScrollBar()->maximum());
    const int hy = std::clamp(int(set.root->frontY - v->paneHeight / 2), 0, v->verticalScrollBar()->maximum());
    EXPECT_NEAR(v->scrollX, hx, 1);
    EXPECT_NEAR(v->scrollY, hy, 1);
    EXPECT_GT(v->scrollX, 0);

    // The worker separated the sub-layer: it has spans and a warped right image.
    EXPECT_FALSE(psd->spans.empty());
    EXPECT_NE(psd->rightImage.cacheKey(), psd->leftImage.cacheKey());
}

TEST(Cabling, ClearingAPsdSubLayerReturnsItToItsImportedState)
{
    ToolFixture f(400, 300);
    Layer* psd = addPsdLayer(f.owner, QRectF(1, 1, 2, 2), discImage(200));
    Layer* region = addSub(f.owner, QStringLiteral("region"), QRectF(0, 0, 1, 1), coordImage(100, 100));
    region->contour = std::make_unique<ContourSet>();
    appendAnchor(*region->contour, View::Front, 10, 10);
    region->rightImage = coordImage(100, 100);
    f.open(psd);
    ASSERT_FALSE(psd->spans.empty());
    const QImage psdPixels = psd->leftImage;
    f.clickButton(CCabling::kClearButton);
    EXPECT_EQ(psd->contour, nullptr);
    EXPECT_TRUE(psd->rightImage.isNull());
    EXPECT_TRUE(psd->spans.empty());
    EXPECT_EQ(psd->leftImage.size(), psdPixels.size());
    EXPECT_EQ(f.dialog->subLayer, nullptr);
    EXPECT_EQ(f.dialog->subLayerList->currentIndex(), -1);
    EXPECT_EQ(f.set().root, nullptr);

    // Any other sub-layer keeps everything; it is only let go.
    f.dialog->subLayerList->setCurrentIndex(1);
    EXPECT_EQ(f.dialog->subLayer, region);
    ContourSet* regionSet = region->contour.get();
    f.clickButton(CCabling::kClearButton);
    EXPECT_EQ(region->contour.get(), regionSet);
    EXPECT_FALSE(region->rightImage.isNull());
    EXPECT_EQ(f.dialog->subLayer, nullptr);

    // Without a sub-layer, clearing empties the drawn contour.
    f.click(f.at(20, 20));
    f.click(f.at(60, 20));
    ContourSet* own = &f.set();
    f.clickButton(CCabling::kClearButton);
    EXPECT_EQ(&f.set(), own);
    EXPECT_EQ(own->anchorCount, 0);
}

TEST(Cabling, EnteringAnEditedSubLayerAsksWhetherToKeepTheEdits)
{
    for (const bool keep : {true, false}) {
        ToolFixture f;
        Layer* sub = addSub(f.owner, QStringLiteral("s"), QRectF(0.2, 0.2, 0.5, 0.5), coordImage(50, 50));
        sub->kind = LayerKind::Region | LayerKind::Edited;
        sub->contour = std::make_unique<ContourSet>();
        appendAnchor(*sub->contour, View::Front, 20, 20);
        f.prompter.answerYesNo(keep);
        f.open();
        f.dialog->subLayerList->setCurrentIndex(0);
        ASSERT_EQ(f.prompter.questions(), QStringList{QStringLiteral("子图层已经在外部编辑过，是否保留编辑内容？")});
        EXPECT_EQ(f.prompter.entries().first().title, QStringLiteral("注意"));
        EXPECT_EQ(sub->kind, keep ? 0x32 : 0x12);
        EXPECT_EQ(f.view()->contour, sub->contour.get());
    }
}

TEST(Cabling, ExitDiscardsAnUnseparatedContourAndKeepsASubLayersEdits)
{
    ToolFixture f;
    f.open();
    f.click(f.at(20, 20));
    f.click(f.at(60, 20));
    f.clickButton(CCabling::kExitButton);
    EXPECT_FALSE(f.dialog->isVisible());
    EXPECT_EQ(f.dialog->result(), QDialog::Rejected);
    EXPECT_EQ(f.owner->firstChild, nullptr);
    EXPECT_EQ(f.view()->contour, nullptr);
    EXPECT_EQ(f.dialog->workingSet(), nullptr);
    EXPECT_FALSE(f.dialog->worker().isRunning());

    ToolFixture g;
    Layer* sub = addSub(g.owner, QStringLiteral("s"), QRectF(0.2, 0.2, 0.5, 0.5), coordImage(50, 50));
    sub->contour = std::make_unique<ContourSet>();
    appendAnchor(*sub->contour, View::Front, 40, 40);
    appendAnchor(*sub->contour, View::Front, 90, 40);
    appendAnchor(*sub->contour, View::Front, 90, 90);
    sub->contour->current->joinTo = sub->contour->root;
    g.open(sub);
    g.key(Qt::Key_Right);
    g.key(Qt::Key_Right);
    // Escape ends the dialog like "退出".
    QTest::keyClick(g.view(), Qt::Key_Escape);
    EXPECT_FALSE(g.dialog->isVisible());
    ASSERT_TRUE(sub->contour);
    EXPECT_FLOAT_EQ(sub->contour->current->offset(), 2);
    EXPECT_FALSE(g.dialog->worker().isRunning());
    // The last preview pass was taken over: the sub-layer's separation
    // follows its edited contour.
    EXPECT_FALSE(sub->spans.empty());
    EXPECT_FALSE(sub->rightImage.isNull());
}

TEST(Cabling, PreviewOfAnAnchorBeyondThePictureIsReported)
{
    ToolFixture f;
    Layer* sub = addSub(f.owner, QStringLiteral("s"), QRectF(0.2, 0.2, 0.5, 0.5), coordImage(50, 50));
    sub->contour = std::make_unique<ContourSet>();
    appendAnchor(*sub->contour, View::Front, 40, 40);
    appendAnchor(*sub->contour, View::Front, 197, 40);
    appendAnchor(*sub->contour, View::Front, 197, 90);
    sub->contour->current->joinTo = sub->contour->root;
    f.open(sub);
    EXPECT_TRUE(f.prompter.messages().isEmpty());
    // Three to the right puts the side position on the picture's edge.
    f.click(f.at(197, 90));
    for (int i = 0; i < 3; ++i)
        f.key(Qt::Key_Right);
    f.settle();
    EXPECT_EQ(f.prompter.lastMessage(), QStringLiteral("锚点超界，请注意！"));
}

TEST(Cabling, RadioButtonsSwitchTheLeftPaneToTheDepthProfile)
{
    ToolFixture f;
    f.open();
    f.click(f.at(40, 40));
    f.click(f.at(40, 100));
    f.key(Qt::Key_Right);   // the current anchor stands out in depth
    auto* side = f.dialog->findChild<QRadioButton*>(QStringLiteral("radio1015"));
    side->click();
    EXPECT_EQ(f.dialog->viewChoice, 1);
    EXPECT_EQ(f.view()->sideView, 1);
    const QImage& profile = f.view()->profileOverlay;
    // The yellow axis a third of the way across.
    EXPECT_EQ(profile.pixel(profile.width() / 3, 10), 0xFFFFFF00u);
    // The current chain is drawn opaque red.
    bool red = false;
    for (int y = 0; y < profile.height() && !red; ++y)
        for (int x = 0; x < profile.width() && !red; ++x)
            red = profile.pixel(x, y) == 0xFFFF0000u;
    EXPECT_TRUE(red);
    f.dialog->findChild<QRadioButton*>(QStringLiteral("radio1014"))->click();
    EXPECT_EQ(f.view()->sideView, 0);
}
