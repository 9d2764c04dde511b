// The view command "布线" that opens the contour tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QUndoStack>

#include "ui/commandids.h"
#include "contour/cabling.h"
#include "fixtures.h"
#include "toolfixture.h"
#include "view/vemoview.h"

namespace {

// Notes with what the contour tool dialog was opened, then ends it.
class ToolPrompter : public NamingPrompter {
public:
    Layer* owner = nullptr;
    Layer* subLayer = nullptr;
    int opened = 0;
    int exec(QDialog& dialog) override
    {
        if (auto* tool = qobject_cast<CCabling*>(&dialog)) {
            ++opened;
            owner = tool->owner;
            subLayer = tool->subLayer;
        }
        return ScriptedPrompter::exec(dialog);
    }
};

// The document is declared before the view because the view is built from its address, and members
// are constructed in declaration order.
struct ViewFixture {
    ToolPrompter prompter;
    CVemoDoc doc;
    CVemoView view{&doc};
    ViewFixture() { view.resize(600, 400); }
};

} // namespace

// A top layer opens as owner with no sub-layer and leaves the document unmarked. A sub-layer opens
// on its owner as the sub-layer, and that second run marks the document once.
TEST(ContourToolCommand, OpensOnTheSelectedLayerOrOnTheOwnerOfACutOut)
{
    ViewFixture h;
    Layer* top = addTop(h.doc, QStringLiteral("photo"), QRectF(0, 0, 2, 1.5), coordImage(200, 150));
    Layer* cut = addSub(top, QStringLiteral("cut"), QRectF(0.5, 0.5, 0.5, 0.5), coordImage(50, 50));

    h.view.setCurrentLayer(top);
    h.view.OnCommand(cmd::ContourTool);
    EXPECT_EQ(h.prompter.opened, 1);
    EXPECT_EQ(h.prompter.owner, top);
    EXPECT_EQ(h.prompter.subLayer, nullptr);
    EXPECT_EQ(h.prompter.entries().last().title, QStringLiteral("布线操作窗口"));
    // Closed without a change, the project is not marked.
    EXPECT_EQ(h.doc.changed, 0);

    h.view.setCurrentLayer(cut);
    h.view.OnCommand(cmd::ContourTool);
    EXPECT_EQ(h.prompter.opened, 2);
    EXPECT_EQ(h.prompter.owner, top);
    EXPECT_EQ(h.prompter.subLayer, cut);
    EXPECT_EQ(h.doc.changed, 1);
    // The cut-out got a contour traced round its pixels on entering.
    EXPECT_TRUE(cut->contour);

    // Any sub-layer is edited on its owner's picture, never as an owner.
    Layer* plain = addSub(top, QStringLiteral("plain"), QRectF(0, 0, 0.5, 0.5), coordImage(50, 50));
    plain->kind = LayerKind::Single;
    h.view.setCurrentLayer(plain);
    h.view.OnCommand(cmd::ContourTool);
    EXPECT_EQ(h.prompter.owner, top);
    EXPECT_EQ(h.prompter.subLayer, plain);
    EXPECT_EQ(plain->firstChild, nullptr);
    EXPECT_TRUE(h.prompter.messages().isEmpty());
}

// A refused command shows its message before any dialog runs, so the open count, the changed flag
// and the cut-out's contour all stay untouched.
TEST(ContourToolCommand, RefusesWithoutALayerOrWithTwoOwnersOfTheSameName)
{
    ViewFixture h;
    h.view.OnCommand(cmd::ContourTool);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("没有选定操作图层!"));

    Layer* top = addTop(h.doc, QStringLiteral("photo"), QRectF(0, 0, 2, 1.5), coordImage(200, 150));
    Layer* cut = addSub(top, QStringLiteral("cut"), QRectF(0.5, 0.5, 0.5, 0.5), coordImage(50, 50));
    // This second top layer shares the cut-out owner's name "photo", which is what triggers the
    // duplicate-name refusal.
    addTop(h.doc, QStringLiteral("photo"), QRectF(0, 0, 2, 1.5), coordImage(200, 150));
    h.view.setCurrentLayer(cut);
    h.view.OnCommand(cmd::ContourTool);
    EXPECT_EQ(h.prompter.lastMessage(), QStringLiteral("有相同的图层名称存在，请修改文件名后继续编辑!"));
    EXPECT_EQ(h.prompter.opened, 0);
    EXPECT_EQ(h.doc.changed, 0);
    EXPECT_EQ(cut->contour, nullptr);
}

TEST(ContourToolCommand, AnnouncesTheViewWhenASubLayerWasAdded)
{
    // The dialog runs for real: a rectangle is drawn and separated as "B".
    struct Driving : ToolPrompter {
        // Only the contour tool dialog is driven. Any other dialog, such as the naming prompt
        // raised during separation, falls through to the naming prompter.
        int exec(QDialog& dialog) override
        {
            auto* tool = qobject_cast<CCabling*>(&dialog);
            if (!tool)
                return NamingPrompter::exec(dialog);
            // Two corner anchors become a closed rectangle. The name "B" is queued before
            // onSeparate so that its name prompt can take it.
            appendAnchor(*tool->workingSet(), View::Front, 30, 30);
            appendAnchor(*tool->workingSet(), View::Front, 120, 100);
            makeRectangle(*tool->workingSet());
            names << QStringLiteral("B");
            tool->onSeparate();
            // The dialog ends Rejected, so the sub-layer, the announcement and the change mark
            // below come from the separation and not from an accepted result.
            tool->done(QDialog::Rejected);
            return QDialog::Rejected;
        }
    };
    Driving prompter;
    CVemoDoc doc;
    CVemoView view(&doc);
    Layer* top = addTop(doc, QStringLiteral("photo"), QRectF(0, 0, 2, 1.5), coordImage(200, 150));
    view.setCurrentLayer(top);
    int announced = 0;
    // Counts viewActivated emissions. Exactly one is expected for one added sub-layer.
    QObject::connect(&view, &CVemoView::viewActivated, [&] { ++announced; });
    view.OnCommand(cmd::ContourTool);
    ASSERT_TRUE(top->firstChild);
    EXPECT_EQ(top->firstChild->name, QStringLiteral("B"));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(doc.changed, 1);
    // The separation is one step: undone, the owner has no sub-layer.
    EXPECT_EQ(doc.undoStack()->undoText(), QStringLiteral("布线"));
    // Undoing the single step also brings the changed count back from 1 to 0, and redo restores
    // the sub-layer "B".
    doc.undoStack()->undo();
    EXPECT_EQ(top->firstChild, nullptr);
    EXPECT_EQ(doc.changed, 0);
    doc.undoStack()->redo();
    ASSERT_TRUE(top->firstChild);
    EXPECT_EQ(top->firstChild->name, QStringLiteral("B"));
}
