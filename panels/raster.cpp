/*
 * Builds the grating panel: line edits for LPI, width, height and zoom percent, and a unit
 * drop-down, laid out in a grid. The public fields hold the values; showValues writes them into
 * the controls and readValues reads them back through panelfields::readField. An event filter on
 * every control commits the field being left on Tab or Enter by emitting panelChanged, then moves
 * the focus. Choosing a unit reads all fields, emits (2, 0) and shows the values again.
 */
#include "panels/raster.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/panelfields.h"
#include "panels/panelvalues.h"

CRaster::CRaster(QWidget* parent)
    : QWidget(parent), m_lpi(new QLineEdit), m_width(new QLineEdit), m_height(new QLineEdit),
      m_scale(new QLineEdit), m_unit(new QComboBox)
{
    setObjectName(QStringLiteral("gratingPanel"));
    // The panel handles its own mouse; a right press opens no context menu.
    setProperty("vemoOwnMouse", true);

    m_unit->setObjectName(QStringLiteral("list%1").arg(kUnitList));
    m_unit->addItems({QStringLiteral("英寸"), QStringLiteral("厘米"), QStringLiteral("毫米")});
    m_unit->installEventFilter(this);
    connect(m_unit, &QComboBox::activated, this, &CRaster::onUnitChosen);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    const struct {
        QLineEdit* edit;
        int id;
        const char* label;
    } rows[] = {
        {m_lpi, kLpiEdit, "LPI:"}, {m_width, kWidthEdit, "宽:"}, {m_height, kHeightEdit, "高:"},
        {m_scale, kScaleEdit, "缩放:"},
    };
    int row = 0;
    for (const auto& r : rows) {
        r.edit->setObjectName(QStringLiteral("edit%1").arg(r.id));
        r.edit->installEventFilter(this);
        auto* label = new QLabel(QString::fromUtf8(r.label));
        label->setBuddy(r.edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.edit, row, 1);
        ++row;
    }
    // row has already moved past the last edit, so the percent sign goes beside the scale field.
    grid->addWidget(new QLabel(QStringLiteral("%")), row - 1, 2);
    auto* unitLabel = new QLabel(QStringLiteral("单位:"));
    unitLabel->setBuddy(m_unit);
    grid->addWidget(unitLabel, row, 0);
    grid->addWidget(m_unit, row, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(grid);
    layout->addStretch();
    // Shows the starting values: LPI, width and height 0, scale 100, inches.
    showValues();
}

QLineEdit* CRaster::edit(int id) const
{
    switch (id) {
    case kLpiEdit: return m_lpi;
    case kWidthEdit: return m_width;
    case kHeightEdit: return m_height;
    case kScaleEdit: return m_scale;
    default: return nullptr;
    }
}

void CRaster::showValues()
{
    const std::pair<QLineEdit*, QString> texts[] = {
        {m_lpi, panelvalues::formatSignificant(lpi)},
        {m_width, panelvalues::formatSignificant(width)},
        {m_height, panelvalues::formatSignificant(height)},
        {m_scale, QString::number(scale)},
    };
    for (const auto& [edit, text] : texts) {
        // While a commit is applied, a refused field keeps what was typed.
        if (m_keepRefused && panelfields::isMarkedWrong(edit))
            continue;
        panelfields::clearMark(edit);
        panelfields::setText(edit, text);
    }
    // A unit outside the list's range selects no entry (-1).
    m_unit->setCurrentIndex(unit >= 0 && unit < m_unit->count() ? unit : -1);
}

bool CRaster::readValues()
{
    // Every field is read on its own: one that is refused keeps its value
    // and says why, the others are taken.
    bool ok = true;
    double v = 0;
    const struct {
        QLineEdit* edit;
        limits::Field field;
    } fields[] = {{m_lpi, limits::Field::Lpi}, {m_width, limits::Field::CanvasWidth},
                  {m_height, limits::Field::CanvasHeight}, {m_scale, limits::Field::Zoom}};
    for (const auto& f : fields) {
        if (!panelfields::readField(f.edit, f.field, &v, unit)) {
            ok = false;
            continue;
        }
        // Fields are told apart by their edit; scale is truncated, so 150.7 becomes 150.
        if (f.edit == m_lpi)
            lpi = float(v);
        else if (f.edit == m_width)
            width = float(v);
        else if (f.edit == m_height)
            height = float(v);
        else
            scale = int32_t(v);
    }
    // The unit is taken even when a field was refused, and is -1 when no entry is chosen.
    unit = m_unit->currentIndex();
    return ok;
}

void CRaster::onUnitChosen()
{
    // The fields are read before the signal so that its receiver sees the new unit, and shown
    // again afterwards to display what it made of them.
    readValues();
    Q_EMIT panelChanged(2, 0);
    showValues();
}

bool CRaster::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::KeyPress || !control)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!enter && !tab)
        return QWidget::eventFilter(watched, event);
    // Tab and Enter commit the field being left; leaving it with the mouse does not.
    readValues();
    auto* edit = qobject_cast<QLineEdit*>(control);
    // Returning true eats the key, so the refused field keeps the focus.
    if (edit && panelfields::isMarkedWrong(edit)) {
        // Refused: nothing is applied, the field keeps its text and the focus.
        edit->selectAll();
        return true;
    }
    // The unit list maps to no field, so leaving it emits nothing and only moves the focus.
    int field = -1;
    if (control == m_lpi)
        field = 0;
    else if (control == m_width)
        field = 1;
    else if (control == m_height)
        field = 2;
    else if (control == m_scale)
        field = 3;
    if (field >= 0) {
        m_keepRefused = true;
        Q_EMIT panelChanged(0, field);
        m_keepRefused = false;
    }
    // Backtab or Shift+Tab goes back; Enter, even with Shift, goes forward.
    const bool back = key->key() == Qt::Key_Backtab || (tab && (key->modifiers() & Qt::ShiftModifier));
    panelfields::focusNeighbour({m_lpi, m_width, m_height, m_scale, m_unit}, control, back);
    // Eats the key, so Qt's own focus chain never moves the focus a second time.
    return true;
}

void CRaster::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from propagating to the parent bar.
    event->accept();
}
