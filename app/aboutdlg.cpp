/*
 * Builds the about box: a 48-pixel program icon at the top left beside a column of labels, a bold
 * name line followed by fixed description lines, and a single default 确定 button at the bottom
 * right that accepts the dialog.
 */
#include "app/aboutdlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/toolicons.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 Vemo"));
    // The labels and button are made without a parent; the layouts they join end up installed on
    // the dialog, which then owns and deletes them.
    auto* icon = new QLabel;
    icon->setPixmap(programIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* text = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Vemo 5.0 版"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    text->addWidget(name);
    for (const char* line : {
             "立体照片制作软件：把分层的照片合成光栅立体画和红蓝立体照片。",
             "支持左右对图、图层深度、轮廓布线、照片校正、局部修补、模拟帧动画与光栅测试页。",
             "本程序按现状提供，不附带任何明示或暗示的担保。",
             "技术支持：请通过“帮助 / 更多帮助...”访问我们的网站。",
         })
        text->addWidget(new QLabel(QString::fromUtf8(line)));

    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    // Stretch factor 1 gives the text column all the extra width, so the icon keeps its size.
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    // The stretch pushes the button to the right edge.
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}
