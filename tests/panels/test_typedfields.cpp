// Every number a user can type into the layer bar, typed with real key
// events and committed with Enter: a refused one leaves the project as it
// was and says why in its field; an accepted one is one undo step. The
// depth budget shows beside the depth and in the tree.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>
#include <QUndoStack>

#include <cmath>

#include "ui/commandids.h"
#include "barharness.h"
#include "fixtures.h"
#include "model/undo.h"
#include "ui/panelfields.h"

namespace {

// What a refused entry may change and must not.
struct Values {
    float lpi, canvasWidth, canvasHeight, zoom;
    int depth;
    float x, y, width, height;
    int nearDepth, farDepth;
    bool operator==(const Values& o) const
    {
        return lpi == o.lpi && canvasWidth == o.canvasWidth && canvasHeight == o.canvasHeight && zoom == o.zoom
            && depth == o.depth && x == o.x && y == o.y && width == o.width && height == o.height
            && nearDepth == o.nearDepth && farDepth == o.farDepth;
    }
};

// A 6 x 9 inch project under 32 LPI; layer L at (1, 1), 2 x 3 inches, depth
// 3, with a depth map from -6 (white) to 2 (black).
struct Project {
    BarHarness h;
    Layer* l = nullptr;

    Project()
    {
        l = addTop(h.doc(), "L", {1, 1, 2, 3}, solidImage(8, 8, 0xFFFF0000));
        l->depth = 3;
        QImage grey(4, 4, QImage::Format_Grayscale8);
        grey.fill(128);
        l->depthMap = {grey, -6, 2};
        h.announce();
    }
    Values values() const
    {
        const CVemoDoc& d = const_cast<BarHarness&>(h).doc();
        return {d.lpi, d.canvasWidth, d.canvasHeight, const_cast<BarHarness&>(h).view()->zoom, l->depth, l->x, l->y,
                l->width, l->height, l->depthMap.near, l->depthMap.far};
    }
};

enum Panel { Grating, Value };

struct Case {
    Panel panel;
    int id;
    const char* text;
    const char* reason;   // null: accepted
};

const Case kCases[] = {
    // Grating panel: LPI 1 … 1000.
    {Grating, CRaster::kLpiEdit, "-5", "LPI 必须在 1 到 1000 之间"},
    {Grating, CRaster::kLpiEdit, "0", "LPI 必须在 1 到 1000 之间"},
    {Grating, CRaster::kLpiEdit, "0.99", "LPI 必须在 1 到 1000 之间"},
    {Grating, CRaster::kLpiEdit, "1", nullptr},
    {Grating, CRaster::kLpiEdit, "1000", nullptr},
    {Grating, CRaster::kLpiEdit, "1000.5", "LPI 必须在 1 到 1000 之间"},
    {Grating, CRaster::kLpiEdit, "1e300", "LPI 必须在 1 到 1000 之间"},
    {Grating, CRaster::kLpiEdit, "1e999", "请输入一个数字。LPI"},
    {Grating, CRaster::kLpiEdit, "nan", "请输入一个数字。LPI"},
    {Grating, CRaster::kLpiEdit, "inf", "请输入一个数字。LPI"},
    {Grating, CRaster::kLpiEdit, "-inf", "请输入一个数字。LPI"},
    {Grating, CRaster::kLpiEdit, "abc", "请输入一个数字。LPI"},
    {Grating, CRaster::kLpiEdit, "", "请输入一个数字。LPI"},
    {Grating, CRaster::kLpiEdit, "60.12", nullptr},
    // Canvas: 0.1 … 500 inches.
    {Grating, CRaster::kWidthEdit, "-5", "画布宽度必须在 0.1 到 500 英寸之间"},
    {Grating, CRaster::kWidthEdit, "0", "画布宽度必须在 0.1 到 500 英寸之间"},
    {Grating, CRaster::kWidthEdit, "0.09", "画布宽度"},
    {Grating, CRaster::kWidthEdit, "0.1", nullptr},
    {Grating, CRaster::kWidthEdit, "500", nullptr},
    {Grating, CRaster::kWidthEdit, "500.5", "画布宽度"},
    {Grating, CRaster::kWidthEdit, "nan", "请输入一个数字。画布宽度"},
    {Grating, CRaster::kWidthEdit, "8x", "请输入一个数字。画布宽度"},
    {Grating, CRaster::kHeightEdit, "-1", "画布高度必须在 0.1 到 500 英寸之间"},
    {Grating, CRaster::kHeightEdit, "0", "画布高度"},
    {Grating, CRaster::kHeightEdit, "1e9", "画布高度"},
    {Grating, CRaster::kHeightEdit, "12", nullptr},
    // Zoom: 10 … 1000 %, whole.
    {Grating, CRaster::kScaleEdit, "-5", "缩放必须在 10% 到 1000% 之间"},
    {Grating, CRaster::kScaleEdit, "0", "缩放"},
    {Grating, CRaster::kScaleEdit, "9", "缩放"},
    {Grating, CRaster::kScaleEdit, "10", nullptr},
    {Grating, CRaster::kScaleEdit, "1000", nullptr},
    {Grating, CRaster::kScaleEdit, "1001", "缩放"},
    {Grating, CRaster::kScaleEdit, "50.5", "请输入一个整数。缩放"},
    {Grating, CRaster::kScaleEdit, "abc", "请输入一个整数。缩放"},
    // Value panel: depth -1000 … 1000, whole.
    {Value, CSetValue::kDepthEdit, "-1001", "深度必须在 -1000 到 1000 之间"},
    {Value, CSetValue::kDepthEdit, "-1000", nullptr},
    {Value, CSetValue::kDepthEdit, "0", nullptr},
    {Value, CSetValue::kDepthEdit, "1000", nullptr},
    {Value, CSetValue::kDepthEdit, "1001", "深度"},
    {Value, CSetValue::kDepthEdit, "2.5", "请输入一个整数。深度"},
    {Value, CSetValue::kDepthEdit, "99999999999", "深度"},
    {Value, CSetValue::kDepthEdit, "nan", "请输入一个整数。深度"},
    {Value, CSetValue::kDepthEdit, "inf", "请输入一个整数。深度"},
    {Value, CSetValue::kDepthEdit, "seven", "请输入一个整数。深度"},
    // Place: -1000 … 1000 inches; size the same (negative mirrors, as a drag does).
    {Value, CSetValue::kXEdit, "-1000", nullptr},
    {Value, CSetValue::kXEdit, "1000", nullptr},
    {Value, CSetValue::kXEdit, "1000.1", "X 必须在 -1000 到 1000 英寸之间"},
    {Value, CSetValue::kXEdit, "-5", nullptr},
    {Value, CSetValue::kXEdit, "0", nullptr},
    {Value, CSetValue::kXEdit, "inf", "请输入一个数字。X"},
    {Value, CSetValue::kXEdit, "1.5cm", "请输入一个数字。X"},
    {Value, CSetValue::kYEdit, "-1001", "Y 必须在 -1000 到 1000 英寸之间"},
    {Value, CSetValue::kYEdit, "2.5", nullptr},
    {Value, CSetValue::kWidthEdit, "-2", nullptr},
    {Value, CSetValue::kWidthEdit, "0", nullptr},
    {Value, CSetValue::kWidthEdit, "1000", nullptr},
    {Value, CSetValue::kWidthEdit, "1e9", "图层宽度必须在 -1000 到 1000 英寸之间"},
    {Value, CSetValue::kWidthEdit, "abc", "请输入一个数字。图层宽度"},
    {Value, CSetValue::kHeightEdit, "0.5", nullptr},
    {Value, CSetValue::kHeightEdit, "nan", "请输入一个数字。图层高度"},
    // The depth map's depths: -1000 … 1000, whole.
    {Value, CSetValue::kNearEdit, "-1000", nullptr},
    {Value, CSetValue::kNearEdit, "-1001", "近处深度必须在 -1000 到 1000 之间"},
    {Value, CSetValue::kNearEdit, "2.5", "请输入一个整数。近处深度"},
    {Value, CSetValue::kNearEdit, "0", nullptr},
    {Value, CSetValue::kFarEdit, "1000", nullptr},
    {Value, CSetValue::kFarEdit, "1001", "远处深度"},
    {Value, CSetValue::kFarEdit, "x", "请输入一个整数。远处深度"},
};

TEST(TypedFields, EveryFieldRefusesWhatIsOutOfRangeAndTakesTheRestAsOneStep)
{
    for (const Case& c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(QStringLiteral("field %1, \"%2\"").arg(c.id).arg(text).toStdString());
        Project p;
        ASSERT_TRUE(p.h.activate());
        if (c.panel == Value)
            p.h.click(p.h.labelPoint(p.h.item(p.l)));   // the layer's values show
        QLineEdit* field = c.panel == Grating ? p.h.grating()->edit(c.id) : p.h.values()->edit(c.id);
        ASSERT_TRUE(field->isVisible());
        const Values before = p.values();
        QUndoStack* history = p.h.doc().undoStack();
        const int steps = history->count();
        ASSERT_EQ(p.h.doc().changed, 0);

        field->setFocus();
        typeInto(field, text);
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);   // the selected old text goes
        QTest::keyClick(field, Qt::Key_Return);

        if (c.reason) {
            EXPECT_TRUE(p.values() == before);
            EXPECT_EQ(p.h.doc().changed, 0);
            EXPECT_EQ(history->count(), steps);
            EXPECT_EQ(field->text(), text);   // kept for correcting
            EXPECT_TRUE(panelfields::isMarkedWrong(field));
            EXPECT_TRUE(field->toolTip().startsWith(QString::fromUtf8(c.reason))) << field->toolTip().toStdString();
            EXPECT_EQ(QApplication::focusWidget(), field);
            EXPECT_TRUE(p.h.prompter().messages().isEmpty());
        } else if (c.id == CRaster::kScaleEdit && c.panel == Grating) {
            // The zoom belongs to the window, not to the project.
            EXPECT_FLOAT_EQ(p.h.view()->zoom, text.toFloat() / 100);
            EXPECT_EQ(history->count(), steps);
            EXPECT_FALSE(panelfields::isMarkedWrong(field));
        } else {
            EXPECT_FALSE(p.values() == before);
            EXPECT_EQ(p.h.doc().changed, 1);
            EXPECT_EQ(history->count(), steps + 1);
            EXPECT_FALSE(panelfields::isMarkedWrong(field));
            history->undo();
            EXPECT_TRUE(p.values() == before);
        }
    }
}

TEST(TypedFields, AValidButUnwiseDepthIsTakenAndWarnedOfBesideItAndInTheTree)
{
    Project p;
    ASSERT_TRUE(p.h.activate());
    p.l->depthMap = {};
    p.h.announce();
    p.h.click(p.h.labelPoint(p.h.item(p.l)));
    auto* budget = p.h.values()->findChild<QLabel*>(QStringLiteral("budgetLabel"));
    ASSERT_NE(budget, nullptr);
    // 32 LPI at 300 dpi: 9 frames, 8 steps. Depth 3 on 6 inches: 3 × 6 / 200 / 8 × 32 = 0.36.
    EXPECT_EQ(budget->text(), QString::fromUtf8("每帧 0.36 条"));
    EXPECT_FALSE(budget->property("vemoOver").toBool());
    QTreeWidgetItem* item = p.h.item(p.l);
    EXPECT_TRUE(item->icon(0).isNull());

    QLineEdit* depth = p.h.values()->edit(CSetValue::kDepthEdit);
    depth->setFocus();
    typeInto(depth, QStringLiteral("20"));   // 2.4 per step
    QTest::keyClick(depth, Qt::Key_Return);
    EXPECT_EQ(p.l->depth, 20);
    EXPECT_FALSE(panelfields::isMarkedWrong(depth));
    EXPECT_EQ(budget->text(), QString::fromUtf8("每帧 2.40 条"));
    EXPECT_TRUE(budget->property("vemoOver").toBool());
    EXPECT_TRUE(budget->toolTip().contains(QString::fromUtf8("超过 1 条"))) << budget->toolTip().toStdString();
    EXPECT_FALSE(item->icon(0).isNull());
    EXPECT_TRUE(item->toolTip(0).contains(QString::fromUtf8("“L”每帧移动 2.4 条光栅"))) << item->toolTip(0).toStdString();

    // 适应光栅深度: one step, the worst layer at one lenticule, the mark gone.
    const int steps = p.h.doc().undoStack()->count();
    p.h.vh.command(cmd::FitDepthToLens);
    EXPECT_EQ(p.h.doc().undoStack()->count(), steps + 1);
    EXPECT_EQ(p.h.doc().undoStack()->undoText(), QString::fromUtf8("适应光栅深度"));
    EXPECT_EQ(p.l->depth, 8);   // 20 / 2.4 = 8.33, nearest
    // The command may build the tree anew: the layer's item is asked for again.
    item = p.h.item(p.l);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->icon(0).isNull());
    EXPECT_EQ(item->toolTip(0), QString());
    p.h.doc().undoStack()->undo();
    EXPECT_EQ(p.l->depth, 20);
    EXPECT_FALSE(p.h.item(p.l)->icon(0).isNull());

    // Any step, not only the panel's, brings the mark up to date: here the
    // layer moves to the left edge it moves out through, in front of the print.
    undo::record(p.h.doc(), QStringLiteral("移动"), [&] {
        p.l->depth = -2;
        p.l->x = 0;
    });
    EXPECT_TRUE(p.h.item(p.l)->toolTip(0).contains(QString::fromUtf8("碰到它移出的画布边缘")))
        << p.h.item(p.l)->toolTip(0).toStdString();
}

TEST(TypedFields, NearAndFarDoNotSqueezeTheValuePanel)
{
    Project p;
    ASSERT_TRUE(p.h.activate());
    p.h.click(p.h.labelPoint(p.h.item(p.l)));
    ASSERT_TRUE(p.h.values()->edit(CSetValue::kNearEdit)->isVisible());
    // Every row has the height it asks for, with the map's row shown.
    for (int id : {CSetValue::kDepthEdit, CSetValue::kXEdit, CSetValue::kYEdit, CSetValue::kWidthEdit,
                   CSetValue::kHeightEdit, CSetValue::kNearEdit, CSetValue::kFarEdit}) {
        QLineEdit* e = p.h.values()->edit(id);
        EXPECT_GE(e->height(), e->minimumSizeHint().height()) << id;
        EXPECT_TRUE(p.h.values()->rect().contains(e->mapTo(p.h.values(), e->rect().bottomRight()))) << id;
    }
}

} // namespace
