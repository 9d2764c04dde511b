/*
 * Builds the new-layer name dialog: a labelled line edit above OK and cancel buttons. Object names
 * are built from the class constants. showEvent copies layerName into the field, and accept writes
 * the fitted text back.
 */
#include "ui/areaname.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "model/names.h"

CAreaName::CAreaName(QWidget* parent) : QDialog(parent), m_edit(new QLineEdit)
{
    setObjectName(QStringLiteral("dialog%1").arg(kDialogId));
    setWindowTitle(QStringLiteral("分区名"));
    m_edit->setObjectName(QStringLiteral("edit%1").arg(kNameEdit));

    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("返回"));
    cancel->setObjectName(QStringLiteral("button2"));
    connect(ok, &QPushButton::clicked, this, &CAreaName::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("新图层名")));
    field->addWidget(m_edit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
}

void CAreaName::showEvent(QShowEvent* event)
{
    // The field starts from whatever the caller put into layerName.
    if (!event->spontaneous()) {
        // Only the program's own show events refill the field. A show event from the window
        // system, such as restoring the window, keeps what the user has typed. A caller can
        // therefore set layerName before each exec.
        m_edit->setText(layerName);
        m_edit->selectAll();
    }
    QDialog::showEvent(event);
}

void CAreaName::accept()
{
    // The text goes through fitName before it is stored. Cancel never reaches this line, so after
    // a cancel layerName keeps its earlier value.
    layerName = fitName(m_edit->text());
    QDialog::accept();
}
