/*
 * Turns fixed tables into Qt menus, tool bar buttons, shortcuts and status prompts. Menus are
 * walked from flat entry arrays by a recursive builder. Every command becomes a QAction whose
 * trigger emits triggered(id), and each such action is recorded per id so setEnabled can reach all
 * its copies. The three view modes are the exception: one shared checkable action per mode, held
 * in an exclusive group, serves both the menu and the tool bar. Accelerators are plain QShortcuts
 * that emit the same signal.
 */
#include "app/commandtable.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QWidget>

#include "ui/commandids.h"
#include "resources/toolicons.h"

// A menu is a flat list: popups open with kPopup and close with kEnd,
// kSeparator draws a line, anything else is a command id with its text.
struct MenuEntry {
    // A command id, or one of the negative markers or 0 below.
    int id;
    // Popup title or item text; a tab separates the shown shortcut. Null for separators and end
    // markers.
    const char* text;
};

namespace {

// Negative markers and 0 cannot collide with command ids, which are all positive.
constexpr int kPopup = -1;
constexpr int kEnd = -2;
constexpr int kSeparator = 0;
// Terminates a whole table; buildPopup also stops on it, so a walk never runs past the array's
// end.
constexpr int kStop = -3;

// Frame menu: used while no project window is active, so it holds only commands that need no
// project.
const MenuEntry kMenu128[] = {
    {kPopup, "文件(&F)"},
    {cmd::New, "新建项目(&N)\tCtrl+N"},
    {cmd::Open, "打开项目(&O)...\tCtrl+O"},
    {kSeparator, nullptr},
    {cmd::PrintSetup, "打印设置(&R)..."},
    {kSeparator, nullptr},
    {cmd::Mru1, "最近的文件"},
    {kSeparator, nullptr},
    {cmd::Close, "关闭(&C)"},
    {cmd::Exit, "退出(&X)"},
    {kEnd, nullptr},
    {kPopup, "视图(&V)"},
    {cmd::ToolBar, "工具栏(&T)"},
    {cmd::StatusBar, "状态栏(&S)"},
    {kEnd, nullptr},
    {kPopup, "帮助(&H)"},
    {cmd::Help, "帮助...\tF1"},
    {cmd::About, "关于 Vemo(&A)..."},
    {cmd::MoreHelp, "更多帮助..."},
    {kEnd, nullptr},
    {kStop, nullptr},
};

// Project menu. Popups nest: 导出 and 深度图 close with their own kEnd before the enclosing popup's
// kEnd.
const MenuEntry kMenu129[] = {
    {kPopup, "文件(&F)"},
    {cmd::New, "新建(&N)\tCtrl+N"},
    {cmd::Open, "打开(&O)...\tCtrl+O"},
    {cmd::Close, "关闭(&C)"},
    {cmd::Save, "保存(&S)\tCtrl+S"},
    {cmd::SaveAs, "另存为(&A)...\tCtrl+Shift+S"},
    {cmd::SaveTemplate, "另存为模版"},
    {kSeparator, nullptr},
    {cmd::Import, "导入图形"},
    {kPopup, "导出"},
    {cmd::ExportLeft, "导出左图"},
    {cmd::ExportRight, "导出右图"},
    {cmd::ExportAnaglyph, "导出红蓝"},
    {cmd::ExportPair, "导出对图"},
    {kEnd, nullptr},
    {kSeparator, nullptr},
    {cmd::Print, "打印(&P)...\tCtrl+P"},
    {kSeparator, nullptr},
    {cmd::Mru1, "最近的文件"},
    {kSeparator, nullptr},
    {cmd::Exit, "退出(&X)"},
    {kEnd, nullptr},
    {kPopup, "编辑(&E)"},
    {cmd::Undo, "撤销(&U)\tCtrl+Z"},
    {cmd::Redo, "重做(&R)\tCtrl+Y"},
    {kSeparator, nullptr},
    {cmd::Cut, "剪切图层(&T)\tCtrl+X"},
    {cmd::Copy, "复制图层(&C)\tCtrl+C"},
    {cmd::Paste, "粘贴图层(&P)\tCtrl+V"},
    {kSeparator, nullptr},
    {cmd::LeftView, "左视图"},
    {cmd::RightView, "右视图"},
    {cmd::AnaglyphView, "红蓝视图"},
    {cmd::Animation, "动画"},
    {kSeparator, nullptr},
    {cmd::DeleteLayer, "删除(&D) \tDel"},
    {kSeparator, nullptr},
    {cmd::BringToFront, "置于顶层\tCtrl+Shift+]"},
    {cmd::BringForward, "上移一层\tCtrl+]"},
    {cmd::SendBackward, "下移一层\tCtrl+["},
    {cmd::SendToBack, "置于底层\tCtrl+Shift+["},
    {kSeparator, nullptr},
    {cmd::ReplaceLeft, "替换左图"},
    {cmd::ReplaceRight, "替换右图"},
    {kSeparator, nullptr},
    {cmd::SwapLeftRight, "左右交换"},
    {cmd::SplitPair, "对图切分"},
    {cmd::AlignPair, "对齐立体对"},
    {cmd::ExtendEdges, "扩展边缘"},
    {cmd::FitDepthToLens, "适应光栅深度"},
    {kSeparator, nullptr},
    {kPopup, "深度图"},
    {cmd::DepthMapFromFile, "从文件…"},
    {cmd::DepthMapFromPair, "从立体对生成"},
    {cmd::DepthMapLinearRamp, "线性渐变"},
    {cmd::DepthMapRadialRamp, "径向渐变"},
    {cmd::DepthMapRemove, "移除"},
    {kSeparator, nullptr},
    {cmd::DepthMapShow, "显示深度图"},
    {kEnd, nullptr},
    {kEnd, nullptr},
    {kPopup, "视图(&V)"},
    {cmd::ToolBar, "工具栏(&T)"},
    {cmd::StatusBar, "状态栏(&S)"},
    {kSeparator, nullptr},
    {cmd::ZoomIn, "放大(&I)\tCtrl+="},
    {cmd::ZoomOut, "缩小(&O)\tCtrl+-"},
    {cmd::ZoomActual, "实际大小(&A)\tCtrl+0"},
    {cmd::ZoomToFit, "适合窗口"},
    {cmd::PrintProof, "印刷色预览"},
    {kPopup, "红蓝方法"},
    {cmd::AnaglyphGray, "灰度"},
    {cmd::AnaglyphColor, "彩色"},
    {cmd::AnaglyphHalfColor, "半彩色"},
    {cmd::AnaglyphDubois, "Dubois 优化"},
    {kEnd, nullptr},
    {kEnd, nullptr},
    {kPopup, "工具(&T)"},
    {cmd::TestPage, "测试页"},
    {kSeparator, nullptr},
    {cmd::PhotoCorrection, "照片校正"},
    {cmd::ContourTool, "布线"},
    {cmd::LocalPatch, "局部修补"},
    {cmd::SimulateFrames, "模拟帧计算"},
    {kSeparator, nullptr},
    {cmd::KeyTransparent, "透明"},
    {cmd::KeyBlue, "抠蓝"},
    {kEnd, nullptr},
    {kPopup, "窗口(&W)"},
    {cmd::NewWindow, "新建窗口(&N)"},
    {cmd::Cascade, "层叠(&C)"},
    {cmd::Tile, "平铺(&T)"},
    {cmd::ArrangeIcons, "排列图标(&A)"},
    {kEnd, nullptr},
    {kPopup, "帮助(&H)"},
    {cmd::Help, "帮助...\tF1"},
    {cmd::About, "关于 Vemo(&A)..."},
    {cmd::MoreHelp, "更多帮助..."},
    {kEnd, nullptr},
    {kStop, nullptr},
};

// Context menu: one popup whose items are taken as the menu itself.
const MenuEntry kMenu139[] = {
    {kPopup, "popup"},
    {cmd::Import, "导入"},
    {cmd::ImportRight, "导入右图"},
    {kSeparator, nullptr},
    {cmd::ExportLeft, "导出左图"},
    {cmd::ExportRight, "导出右图"},
    {kSeparator, nullptr},
    {cmd::ReplaceLeft, "替换左图"},
    {cmd::ReplaceRight, "替换右图"},
    {kSeparator, nullptr},
    {cmd::SwapLeftRight, "左右交换"},
    {cmd::DeleteLayer, "删除"},
    {kSeparator, nullptr},
    {cmd::FitToGrating, "适合光栅"},
    {cmd::ExtendEdges, "扩展边缘"},
    {kSeparator, nullptr},
    {cmd::KeyTransparent, "透明"},
    {cmd::KeyBlue, "抠蓝"},
    {kEnd, nullptr},
    {kStop, nullptr},
};

// Tool bar 128; 0 is a separator.
const int kToolBar[] = {
    cmd::New, cmd::Open, cmd::Import, cmd::Save, 0,
    cmd::SwapLeftRight, cmd::ExportLeft, cmd::ExportRight, cmd::ExportAnaglyph, cmd::ExportPair, 0,
    cmd::LeftView, cmd::RightView, cmd::AnaglyphView, 0,
    cmd::PhotoCorrection, cmd::ContourTool, cmd::LocalPatch, 0,
    cmd::Animation, cmd::SimulateFrames, 0,
    cmd::TestPage, cmd::Print, cmd::About,
};

// Each command's status line and tool tip live in one string, split by statusPrompt and toolTip.
struct Prompt {
    int id;
    const char* text;   // status line, "\n", tool tip
};

const Prompt kPrompts[] = {
    {cmd::RightView, "预览右视图\n右图 (→)"},
    {cmd::LeftView, "预览左视图\n左图 (←)"},
    {cmd::AnaglyphView, "预览红蓝视图\n红蓝图 (↑)"},
    {cmd::ZoomToFit, "缩放到整个画布都显示在窗口中\n适合窗口"},
    {cmd::ZoomIn, "放大视图\n放大 (Ctrl+=)"},
    {cmd::ZoomOut, "缩小视图\n缩小 (Ctrl+-)"},
    {cmd::ZoomActual, "按 100% 显示\n实际大小 (Ctrl+0)"},
    {cmd::BringToFront, "把选定图层移到最前面（画在所有图层之上）\n置于顶层 (Ctrl+Shift+])"},
    {cmd::BringForward, "把选定图层向前移一层\n上移一层 (Ctrl+])"},
    {cmd::SendBackward, "把选定图层向后移一层\n下移一层 (Ctrl+[)"},
    {cmd::SendToBack, "把选定图层移到最后面（画在所有图层之下）\n置于底层 (Ctrl+Shift+[)"},
    {cmd::TestPage, "打印测试标尺\n测试页面"},
    {cmd::Import, "导入模版、PSD 等图像文件\n导入图像"},
    {cmd::ImportRight, "导入单张右图\n导入右图"},
    {cmd::ExportLeft, "导出左照片或一个图片\n导出左图"},
    {cmd::ExportRight, "导出右照片\n导出右图"},
    {cmd::ExportAnaglyph, "导出红蓝数码立体照片\n导出照片"},
    {cmd::KeyBlue, "抠除背景中的蓝色并保留纹理\n抠蓝"},
    {cmd::KeyTransparent, "透明操作抠除图层中某一位置上的相近色\n抠透明"},
    {cmd::PhotoCorrection, "照片校正工具\n照片校正"},
    {cmd::SimulateFrames, "计算模拟帧\n计算模拟帧"},
    {cmd::ReplaceLeft, "替换左图\n替换左图"},
    {cmd::ReplaceRight, "替换右图\n替换右图"},
    {cmd::SwapLeftRight, "交换左右照片\n左右交换"},
    {cmd::ExportPair, "导出对图\n导出对图"},
    {32905, "锚点吸附开关\n锚点吸附"},
    {cmd::Animation, "演示动画\n动画"},
    {cmd::ContourTool, "对照片进行轮廓布线\n布线"},
    {cmd::DepthMapFromFile, "从灰度图片读取当前图层的深度图\n深度图"},
    {cmd::DepthMapFromPair, "由当前图层的左右图匹配生成深度图\n从立体对生成深度图"},
    {cmd::DepthMapLinearRamp, "给当前图层一张上近下远的线性渐变深度图\n线性渐变深度图"},
    {cmd::DepthMapRadialRamp, "给当前图层一张中间近四周远的径向渐变深度图\n径向渐变深度图"},
    {cmd::DepthMapRemove, "移除当前图层的深度图\n移除深度图"},
    {cmd::DepthMapShow, "在视图中把深度图叠在图层上显示\n显示深度图"},
    {cmd::PrintProof, "按印刷机的 CMYK 配置文件显示印刷出来的颜色\n印刷色预览"},
    {cmd::FitDepthToLens, "按比例缩放所有深度，使视差最大的图层每帧移动一条光栅\n适应光栅深度"},
    {cmd::LocalPatch, "局部修补\n擦补"},
    {cmd::New, "创建新的光栅文件\n新建"},
    {cmd::Open, "打开现有的光栅文件\n打开"},
    // the framework's own prompts
    {cmd::Close, "关闭活动文档\n关闭"},
    {cmd::Save, "保存活动文档\n保存"},
    {cmd::SaveAs, "用新名称保存活动文档\n另存为"},
    {cmd::Undo, "撤销上一步操作\n撤销"},
    {cmd::Copy, "复制选定的图层，可粘贴到任何项目\n复制图层 (Ctrl+C)"},
    {cmd::Cut, "复制选定的图层并把它删除\n剪切图层 (Ctrl+X)"},
    {cmd::Paste, "把复制的图层粘贴到最顶层\n粘贴图层 (Ctrl+V)"},
    {cmd::Redo, "重做上次撤销的操作\n重做"},
    {cmd::PrintSetup, "更改打印机和打印选项\n打印设置"},
    {cmd::Print, "打印活动文档\n打印"},
    {cmd::Mru1, "打开此文档"},
    {cmd::Mru1 + 1, "打开此文档"},
    {cmd::Mru1 + 2, "打开此文档"},
    {cmd::Mru1 + 3, "打开此文档"},
    {cmd::NewWindow, "为活动文档打开另一个窗口\n新建窗口"},
    {cmd::ArrangeIcons, "在窗口底部排列图标\n排列图标"},
    {cmd::Cascade, "以重叠方式排列窗口\n层叠窗口"},
    {cmd::Tile, "以非重叠的平铺方式排列窗口\n平铺窗口"},
    {cmd::About, "显示程序信息、版本号和版权信息\n关于"},
    {cmd::Exit, "退出应用程序；提示保存文档\n退出"},
    {cmd::Help, "显示帮助\n帮助"},
    {cmd::ToolBar, "显示或隐藏工具栏\n切换工具栏"},
    {cmd::StatusBar, "显示或隐藏状态栏\n切换状态栏"},
};

// These three ids get shared checkable actions instead of fresh ones.
bool isViewMode(int id)
{
    return id == cmd::LeftView || id == cmd::RightView || id == cmd::AnaglyphView;
}

const char* viewModeText(int id)
{
    // Any id other than left or right falls to the anaglyph text; only view-mode ids are passed
    // here.
    switch (id) {
    case cmd::LeftView: return "左视图\t←";
    case cmd::RightView: return "右视图\t→";
    default: return "红蓝视图\t↑";
    }
}

// Linear search; the first entry with the id wins, and an id with no entry gives null.
const char* promptOf(int id)
{
    for (const Prompt& p : kPrompts)
        if (p.id == id)
            return p.text;
    return nullptr;
}

} // namespace

// Text before the newline: "打印测试标尺\n测试页面" gives "打印测试标尺". A prompt with no newline comes back
// whole.
QString CommandTable::statusPrompt(int id)
{
    const char* text = promptOf(id);
    return text ? QString::fromUtf8(text).section(QLatin1Char('\n'), 0, 0) : QString();
}

// Text after the newline: "打印测试标尺\n测试页面" gives "测试页面". The Mru1 prompts have no newline, so their
// tool tip is empty.
QString CommandTable::toolTip(int id)
{
    const char* text = promptOf(id);
    return text ? QString::fromUtf8(text).section(QLatin1Char('\n'), 1, 1) : QString();
}

CommandTable::CommandTable(QWidget* owner) : QObject(owner), m_owner(owner), m_viewModes(new QActionGroup(this))
{
    // Optional: with no project window nothing is shown as active.
    m_viewModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

// A view-mode action is created on first request and reused afterwards. It is parented to the
// table rather than to a menu, so it outlives any one menu or bar.
QAction* CommandTable::viewModeAction(int id)
{
    // One action per mode wherever it appears, so menu and tool bar can
    // never disagree about which view is shown.
    for (QAction* a : m_viewModes->actions())
        if (a->data().toInt() == id)
            return a;
    // Goes through makeAction, so it is recorded in m_actions and emits triggered like any other
    // command.
    QAction* action = makeAction(id, QString::fromUtf8(viewModeText(id)), this);
    action->setCheckable(true);
    action->setIcon(toolIcon(id));
    m_viewModes->addAction(action);
    return action;
}

void CommandTable::showViewMode(int id)
{
    // Id 0 clears the check; the group's optional exclusion allows the state where none is
    // checked.
    if (id == 0) {
        if (QAction* checked = m_viewModes->checkedAction())
            checked->setChecked(false);
        return;
    }
    viewModeAction(id)->setChecked(true);
}

// Creates one action for a command and records it under its id; every menu, context menu and tool
// bar copy of a command is a separate action in that list.
QAction* CommandTable::makeAction(int id, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setData(id);
    action->setCheckable(id == cmd::PrintProof);   // the view says whether it is on
    action->setStatusTip(statusPrompt(id));
    const QString tip = toolTip(id);
    // With no tool tip set, Qt derives one from the action text.
    if (!tip.isEmpty())
        action->setToolTip(tip);
    connect(action, &QAction::triggered, this, [this, id] { Q_EMIT triggered(id); });
    m_actions[id].append(action);
    return action;
}

// Consumes one popup from a table. On entry, entry points at its kPopup; on return, it points at
// that popup's kEnd (or kStop), so the caller's own ++ steps past it. A nested kPopup recurses
// with the same reference, so the outer loop resumes after the inner popup's kEnd.
QMenu* CommandTable::buildPopup(const MenuEntry*& entry, QWidget* parent)
{
    auto* menu = new QMenu(QString::fromUtf8(entry->text), parent);
    for (++entry; entry->id != kEnd && entry->id != kStop; ++entry) {
        if (entry->id == kPopup) {
            menu->addMenu(buildPopup(entry, menu));
        } else if (entry->id == kSeparator) {
            menu->addSeparator();
        } else if (isViewMode(entry->id)) {
            menu->addAction(viewModeAction(entry->id));
        } else if (entry->id == cmd::Mru1) {
            QAction* placeholder = menu->addAction(QString::fromUtf8(entry->text));
            placeholder->setEnabled(false);
            m_recentPlaceholders.append(placeholder);
        } else {
            menu->addAction(makeAction(entry->id, QString::fromUtf8(entry->text), menu));
        }
    }
    return menu;
}

// Built on the first call for each id and cached; any id other than FrameMenu reads the project
// table. The walk collects only top-level popups, each ending on its kEnd before ++e moves on.
const QList<QMenu*>& CommandTable::menus(MenuId id)
{
    QList<QMenu*>& list = m_menus[id];
    if (list.isEmpty()) {
        for (const MenuEntry* e = id == FrameMenu ? kMenu128 : kMenu129; e->id != kStop; ++e)
            if (e->id == kPopup)
                list.append(buildPopup(e, m_owner));
    }
    return list;
}

// Built once from the context table and kept; its actions join m_actions like the main menus'.
QMenu* CommandTable::contextMenu()
{
    if (!m_context) {
        const MenuEntry* e = kMenu139;
        m_context = buildPopup(e, m_owner);
    }
    return m_context;
}

// Each call adds new actions to the given bar. Ordinary buttons take the tool-tip half of their
// prompt as text and get an icon; the view-mode buttons reuse the shared actions.
void CommandTable::fillToolBar(QToolBar* bar)
{
    for (int id : kToolBar) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        if (isViewMode(id)) {
            bar->addAction(viewModeAction(id));
            continue;
        }
        QAction* action = makeAction(id, toolTip(id), bar);
        action->setIcon(toolIcon(id));
        bar->addAction(action);
    }
}

// Creates a QShortcut per key instead of using the action shortcuts. These shortcuts are not in
// m_actions, so setEnabled does not reach them; they emit triggered(id) whatever the state of the
// matching menu item.
void CommandTable::installAccelerators(QWidget* window, QWidget* viewArea)
{
    struct Key {
        const char* keys;
        int id;
        bool viewOnly;
    };
    // Commands without a handler (the pane keys) still take their key so
    // that it does nothing.
    static const Key kKeys[] = {
        {"Ctrl+N", cmd::New, false},       {"Ctrl+O", cmd::Open, false},
        {"Ctrl+S", cmd::Save, false},      {"Ctrl+P", cmd::Print, false},
        {"Left", cmd::LeftView, true},     {"Right", cmd::RightView, true},
        {"Up", cmd::AnaglyphView, true},   {"F1", cmd::Help, false},
        {"Ctrl+C", cmd::Copy, false},      {"Ctrl+Ins", cmd::Copy, false},
        {"Ctrl+X", cmd::Cut, false},       {"Shift+Del", cmd::Cut, false},
        {"Ctrl+V", cmd::Paste, false},     {"Shift+Ins", cmd::Paste, false},
        {"F6", cmd::NextPane, false},      {"Shift+F6", cmd::PrevPane, false},
        {"Ctrl+Shift+S", cmd::SaveAs, false},
        // Editing keys work wherever the focus is in the window; a text
        // field being edited keeps its own (EditKeys, Delete by itself).
        {"Del", cmd::DeleteLayer, false},  {"Ctrl+Z", cmd::Undo, false},
        {"Ctrl+Y", cmd::Redo, false},      {"Ctrl+Shift+Z", cmd::Redo, false},
        {"Ctrl+Shift+]", cmd::BringToFront, false}, {"Ctrl+]", cmd::BringForward, false},
        {"Ctrl+[", cmd::SendBackward, false},       {"Ctrl+Shift+[", cmd::SendToBack, false},
        // One key per command: two sequences the same press can match
        // (Ctrl+Shift+= and Ctrl++) would make the press ambiguous.
        {"Ctrl+=", cmd::ZoomIn, false},
        {"Ctrl+-", cmd::ZoomOut, false},   {"Ctrl+0", cmd::ZoomActual, false},
        {"Alt+Left", cmd::NudgeLeft, false},   {"Alt+Right", cmd::NudgeRight, false},
        {"Alt+Up", cmd::NudgeUp, false},       {"Alt+Down", cmd::NudgeDown, false},
    };
    for (const Key& k : kKeys) {
        // View-only keys (the bare arrows) sit on viewArea with WidgetWithChildrenShortcut, so
        // they fire only while the focus is inside the view area. All others are window-wide.
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(k.keys)), k.viewOnly ? viewArea : window);
        shortcut->setContext(k.viewOnly ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
        const int id = k.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { Q_EMIT triggered(id); });
    }
}

// An id with no recorded actions yields an empty list, so the call does nothing.
void CommandTable::setEnabled(int id, bool enabled)
{
    for (QAction* a : m_actions.value(id))
        a->setEnabled(enabled);
}
