#include "panels/setvalue.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "panels/panelfields.h"
#include "panels/panelvalues.h"

CSetValue::CSetValue(QWidget* parent)
    : QWidget(parent), m_depth(new QLineEdit), m_x(new QLineEdit), m_y(new QLineEdit), m_width(new QLineEdit),
      m_height(new QLineEdit), m_near(new QLineEdit), m_far(new QLineEdit), m_nearLabel(nullptr), m_farLabel(nullptr)
{
    setObjectName(QStringLiteral("valuePanel"));
    // The panel handles its own mouse; a right press opens no context menu.
    setProperty("vemoOwnMouse", true);

    auto* box = new QGroupBox(QStringLiteral("参数设置"));
    auto* grid = new QGridLayout(box);
    const struct {
        QLineEdit* edit;
        int id;
        const char* label;
    } rows[] = {
        {m_depth, kDepthEdit, "深:"}, {m_x, kXEdit, "X:"}, {m_y, kYEdit, "Y:"},
        {m_width, kWidthEdit, "宽:"}, {m_height, kHeightEdit, "高:"},
        {m_near, kNearEdit, "近:"}, {m_far, kFarEdit, "远:"},
    };
    int row = 0;
    for (const auto& r : rows) {
        r.edit->setObjectName(QStringLiteral("edit%1").arg(r.id));
        r.edit->installEventFilter(this);
        auto* label = new QLabel(QString::fromUtf8(r.label));
        label->setBuddy(r.edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.edit, row, 1);
        if (r.edit == m_near)
            m_nearLabel = label;
        if (r.edit == m_far)
            m_farLabel = label;
        ++row;
    }
    m_near->setToolTip(QStringLiteral("深度图白色处的深度"));
    m_far->setToolTip(QStringLiteral("深度图黑色处的深度"));
    m_depth->setToolTip(QStringLiteral("负值出屏，正值入屏"));
    grid->setVerticalSpacing(2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(box);
    showValues();
}

QLineEdit* CSetValue::edit(int id) const
{
    switch (id) {
    case kDepthEdit: return m_depth;
    case kXEdit: return m_x;
    case kYEdit: return m_y;
    case kWidthEdit: return m_width;
    case kHeightEdit: return m_height;
    case kNearEdit: return m_near;
    case kFarEdit: return m_far;
    default: return nullptr;
    }
}

void CSetValue::showValues()
{
    widthText = panelvalues::formatFixed4(width);
    heightText = panelvalues::formatFixed4(height);
    xText = panelvalues::formatFixed4(x);
    yText = panelvalues::formatFixed4(y);
    panelfields::setText(m_depth, QString::number(depth));
    panelfields::setText(m_width, widthText);
    panelfields::setText(m_height, heightText);
    panelfields::setText(m_x, xText);
    panelfields::setText(m_y, yText);
    panelfields::setText(m_near, QString::number(nearDepth));
    panelfields::setText(m_far, QString::number(farDepth));
    for (QWidget* w : {static_cast<QWidget*>(m_near), static_cast<QWidget*>(m_far), m_nearLabel, m_farLabel})
        if (w)
            w->setVisible(hasDepthMap);
}

bool CSetValue::readValues()
{
    // The texts start from the numbers, so a refused depth leaves them as
    // the numbers were.
    widthText = panelvalues::formatFixed4(width);
    heightText = panelvalues::formatFixed4(height);
    xText = panelvalues::formatFixed4(x);
    yText = panelvalues::formatFixed4(y);
    int d = 0;
    if (!panelvalues::parseIntField(m_depth->text(), &d)) {
        panelfields::refuse(m_depth, true);
        return false;
    }
    depth = d;
    if (hasDepthMap) {
        int n = 0, f = 0;
        if (!panelvalues::parseIntField(m_near->text(), &n)) {
            panelfields::refuse(m_near, true);
            return false;
        }
        if (!panelvalues::parseIntField(m_far->text(), &f)) {
            panelfields::refuse(m_far, true);
            return false;
        }
        nearDepth = n;
        farDepth = f;
    }
    widthText = m_width->text();
    heightText = m_height->text();
    xText = m_x->text();
    yText = m_y->text();
    return true;
}

void CSetValue::commit()
{
    // A message shown while committing takes the focus away once more;
    // that is not another edit.
    if (m_committing)
        return;
    m_committing = true;
    readValues();
    x = panelvalues::leadingNumber(xText);
    y = panelvalues::leadingNumber(yText);
    width = panelvalues::leadingNumber(widthText);
    height = panelvalues::leadingNumber(heightText);
    Q_EMIT panelChanged(1, 0);
    showValues();
    m_committing = false;
}

bool CSetValue::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        // A menu or a popup only borrows the focus.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            commit();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (enter || tab) {
            // Enter moves on like Tab; leaving the field commits it.
            const bool back = key->key() == Qt::Key_Backtab || (tab && (key->modifiers() & Qt::ShiftModifier));
            panelfields::focusNeighbour({m_depth, m_x, m_y, m_width, m_height, m_near, m_far}, field, back);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSetValue::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
