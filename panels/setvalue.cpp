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

#include "ui/panelfields.h"
#include "panels/panelvalues.h"

CSetValue::CSetValue(QWidget* parent)
    : QWidget(parent), m_depth(new QLineEdit), m_x(new QLineEdit), m_y(new QLineEdit), m_width(new QLineEdit),
      m_height(new QLineEdit), m_near(new QLineEdit), m_far(new QLineEdit), m_nearLabel(nullptr), m_farLabel(nullptr),
      m_budget(new QLabel)
{
    setObjectName(QStringLiteral("valuePanel"));
    // The panel handles its own mouse; a right press opens no context menu.
    setProperty("vemoOwnMouse", true);

    auto* box = new QGroupBox(QStringLiteral("参数设置"));
    auto* grid = new QGridLayout(box);
    auto label = [](QLineEdit* buddy, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text));
        l->setBuddy(buddy);
        return l;
    };
    const struct {
        QLineEdit* edit;
        int id;
        const char* label;
    } rows[] = {
        {m_depth, kDepthEdit, "深:"}, {m_x, kXEdit, "X:"}, {m_y, kYEdit, "Y:"},
        {m_width, kWidthEdit, "宽:"}, {m_height, kHeightEdit, "高:"},
    };
    int row = 0;
    for (const auto& r : rows) {
        r.edit->setObjectName(QStringLiteral("edit%1").arg(r.id));
        r.edit->installEventFilter(this);
        grid->addWidget(label(r.edit, r.label), row, 0);
        // The depth shares its row with how far it moves under the lenses.
        grid->addWidget(r.edit, row, 1, 1, r.edit == m_depth ? 2 : 4);
        ++row;
    }
    // Wide enough for the deepest depth the field takes.
    m_depth->setMinimumWidth(m_depth->fontMetrics().horizontalAdvance(QStringLiteral("-10000")) + 8);
    m_budget->setObjectName(QStringLiteral("budgetLabel"));
    grid->addWidget(m_budget, 0, 3, 1, 2);
    // Near and far share one row, so the panel keeps its height with them.
    m_nearLabel = label(m_near, "近:");
    m_farLabel = label(m_far, "远:");
    for (auto [edit, id] : {std::pair{m_near, int(kNearEdit)}, {m_far, int(kFarEdit)}}) {
        edit->setObjectName(QStringLiteral("edit%1").arg(id));
        edit->installEventFilter(this);
    }
    grid->addWidget(m_nearLabel, row, 0);
    grid->addWidget(m_near, row, 1, 1, 2);
    grid->addWidget(m_farLabel, row, 3);
    grid->addWidget(m_far, row, 4);
    // The row keeps its place while hidden: the panel's height is that of
    // the layer with a map too.
    for (QWidget* w : {static_cast<QWidget*>(m_near), static_cast<QWidget*>(m_far), m_nearLabel, m_farLabel}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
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

void CSetValue::setBudget(const QString& text, const QString& warning)
{
    m_budget->setText(text);
    m_budget->setToolTip(warning.isEmpty() ? QStringLiteral("相邻两帧之间移动的光栅条数，不超过 1 条为宜") : warning);
    m_budget->setStyleSheet(warning.isEmpty() ? QString() : QStringLiteral("QLabel { color: #d01010; font-weight: bold; }"));
    m_budget->setProperty("vemoOver", !warning.isEmpty());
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
    const std::pair<QLineEdit*, QString> texts[] = {
        {m_depth, QString::number(depth)}, {m_width, widthText}, {m_height, heightText}, {m_x, xText},
        {m_y, yText}, {m_near, QString::number(nearDepth)}, {m_far, QString::number(farDepth)},
    };
    for (const auto& [edit, text] : texts) {
        panelfields::clearMark(edit);
        panelfields::setText(edit, text);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_near), static_cast<QWidget*>(m_far), m_nearLabel, m_farLabel})
        w->setVisible(hasDepthMap);
}

bool CSetValue::readValues()
{
    // All or nothing: a layer gets no part of a set of values one of which
    // was refused. Every refused field says why and keeps its text.
    double v[7] = {};
    const struct {
        QLineEdit* edit;
        limits::Field field;
    } fields[] = {
        {m_depth, limits::Field::Depth}, {m_x, limits::Field::LayerX}, {m_y, limits::Field::LayerY},
        {m_width, limits::Field::LayerWidth}, {m_height, limits::Field::LayerHeight},
        {m_near, limits::Field::MapNear}, {m_far, limits::Field::MapFar},
    };
    bool ok = true;
    for (int i = 0; i < (hasDepthMap ? 7 : 5); ++i)
        ok = panelfields::readField(fields[i].edit, fields[i].field, &v[i], unit) && ok;
    if (!ok)
        return false;
    depth = int32_t(v[0]);
    x = float(v[1]);
    y = float(v[2]);
    width = float(v[3]);
    height = float(v[4]);
    if (hasDepthMap) {
        nearDepth = int32_t(v[5]);
        farDepth = int32_t(v[6]);
    }
    xText = m_x->text();
    yText = m_y->text();
    widthText = m_width->text();
    heightText = m_height->text();
    return true;
}

bool CSetValue::fieldAccepted(QLineEdit* edit)
{
    const limits::Field fields[] = {limits::Field::Depth, limits::Field::LayerX, limits::Field::LayerY,
                                    limits::Field::LayerWidth, limits::Field::LayerHeight, limits::Field::MapNear,
                                    limits::Field::MapFar};
    const QLineEdit* edits[] = {m_depth, m_x, m_y, m_width, m_height, m_near, m_far};
    for (int i = 0; i < 7; ++i) {
        double v = 0;
        if (edits[i] == edit)
            return panelfields::readField(edit, fields[i], &v, unit);
    }
    return true;
}

void CSetValue::commit()
{
    // A message shown while committing takes the focus away once more;
    // that is not another edit.
    if (m_committing)
        return;
    m_committing = true;
    if (readValues()) {
        Q_EMIT panelChanged(1, 0);
        showValues();
    }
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
            // A refused value keeps the field, its text and the focus.
            if (!fieldAccepted(field)) {
                field->selectAll();
                return true;
            }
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
