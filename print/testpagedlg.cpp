/*
 * A dialog that takes the grating test page's LPI, range, ruler width and precision, prints the
 * page, then lists its rows so one row's LPI can be handed back through lpiChosen. m_settings is
 * the single copy of the values: fillControls writes it into the fields, readControls takes the
 * fields back into it, and the drawn page and the listed rows are both built from it at the
 * printer's resolution. PrintTestPage runs in order: read, check the LPI, print setup, check the
 * pitch at the chosen dpi, draw, list rows, announce any output file.
 */
#include "print/testpagedlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "ui/panelfields.h"
#include "print/printersetup.h"

namespace {
const char* const kHint = "把光栅片放在打印出的测试页上，线条朝向与光栅一致；选出看起来最均匀（没有明暗条纹）的一行，"
                          "它的 LPI 就是这台打印机配这种光栅片应使用的值。";
// Item data role under which each listed row keeps its LPI as a number, so the label text is never
// parsed back.
constexpr int kLpiRole = Qt::UserRole;
} // namespace

CTestPage::CTestPage(QWidget* parent, std::unique_ptr<QPrinter> printer) : QDialog(parent), m_printer(std::move(printer))
{
    // Fallbacks in order: the printer passed in, then the default printer, then a PDF printer;
    // later methods dereference m_printer without checking it.
    if (!m_printer)
        m_printer = printersetup::defaultPrinter();
    if (!m_printer)
        m_printer = printersetup::pdfPrinter();

    setWindowTitle(QStringLiteral("打印测试页"));
    setObjectName(QStringLiteral("testPageDialog"));
    m_lpi = new QLineEdit(this);
    m_lpi->setObjectName(QStringLiteral("lpi"));          // 1003
    m_range = new QLineEdit(this);
    m_range->setObjectName(QStringLiteral("range"));      // 1005
    m_width = new QLineEdit(this);
    m_width->setObjectName(QStringLiteral("width"));      // 1004
    m_precision = new QComboBox(this);
    m_precision->setObjectName(QStringLiteral("precision"));   // 1001
    // Precision choices are shown as 1 to 5, but the setting stores the index 0 to 4, not the
    // digit shown.
    m_precision->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5")});
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("print"));      // IDOK
    // Default button, so Enter in a field starts a print.
    m_print->setDefault(true);
    m_back = new QPushButton(QStringLiteral("返回"), this);
    m_back->setObjectName(QStringLiteral("back"));        // IDCANCEL

    auto* fields = new QGridLayout;
    // Adds one grid row: the label in column 0, the field in column 1, and the unit in column 2
    // only when after is not null, as it is for precision.
    auto row = [&](int r, const char* label, QWidget* field, const char* after) {
        fields->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0);
        fields->addWidget(field, r, 1);
        if (after)
            fields->addWidget(new QLabel(QString::fromUtf8(after), this), r, 2);
    };
    row(0, "LPI：", m_lpi, "线/英寸");
    row(1, "范围：", m_range, "条");
    row(2, "宽度：", m_width, "英寸");
    row(3, "精度：", m_precision, nullptr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_back);
    // After a print: the rows as the page labels them, to take one into the project.
    m_hint = new QLabel(QString::fromUtf8(kHint), this);
    m_hint->setObjectName(QStringLiteral("rowHint"));
    m_hint->setWordWrap(true);
    m_rows = new QListWidget(this);
    m_rows->setObjectName(QStringLiteral("printedRows"));
    m_use = new QPushButton(QStringLiteral("用作项目 LPI"), this);
    m_use->setObjectName(QStringLiteral("useRow"));
    // Not auto-default, so giving this button focus does not take Enter away from 打印.
    m_use->setAutoDefault(false);
    m_use->setEnabled(false);
    // The hint, row list and button stay hidden until listRows shows them after a successful
    // print.
    for (QWidget* w : {static_cast<QWidget*>(m_hint), static_cast<QWidget*>(m_rows), static_cast<QWidget*>(m_use)})
        w->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(m_hint);
    layout->addWidget(m_rows);
    layout->addWidget(m_use);
    connect(m_rows, &QListWidget::currentRowChanged, this,
            [this](int row) { m_use->setEnabled(m_projectOpen && row >= 0); });
    // A double click reaches useChosenRow without going through the button, so the button's
    // enabled state does not guard this path.
    connect(m_rows, &QListWidget::itemDoubleClicked, this, &CTestPage::useChosenRow);
    connect(m_use, &QPushButton::clicked, this, &CTestPage::useChosenRow);

    connect(m_print, &QPushButton::clicked, this, &CTestPage::PrintTestPage);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    // Puts the default settings into the fields so the dialog opens with values.
    fillControls();
}

CTestPage::~CTestPage() = default;

void CTestPage::setNominalLpi(float lpi)
{
    m_settings.nominalLpi = lpi;
    fillControls();
}

void CTestPage::fillControls()
{
    // Up to 7 significant digits, about what a float holds, so 60.5 shows as 60.5.
    m_lpi->setText(QString::number(double(m_settings.nominalLpi), 'g', 7));
    m_range->setText(QString::number(m_settings.range));
    m_width->setText(QString::number(m_settings.rulerWidth));
    // Clamped to the five combo entries: a stored precision of 7 selects index 4, shown as 5.
    m_precision->setCurrentIndex(qBound(0, m_settings.precision, 4));
}

void CTestPage::setProjectOpen(bool open)
{
    m_projectOpen = open;
    // Re-checks against the row already chosen, if any, so opening a project after a print enables
    // the button at once.
    m_use->setEnabled(open && m_rows->currentRow() >= 0);
}

bool CTestPage::readControls()
{
    // Each field says why it was refused; the first one refused gets the focus.
    double lpi = 0, width = 0, range = 0;
    const bool lpiOk = panelfields::readField(m_lpi, limits::Field::TestLpi, &lpi);
    const bool widthOk = panelfields::readField(m_width, limits::Field::TestWidth, &width);
    const bool rangeOk = panelfields::readField(m_range, limits::Field::TestRange, &range);
    // Checked in the order LPI, width, range; the first refused field gets focus with its text
    // selected, and m_settings is left untouched.
    for (auto [field, ok] : {std::pair{m_lpi, lpiOk}, {m_width, widthOk}, {m_range, rangeOk}}) {
        if (!ok) {
            field->setFocus();
            field->selectAll();
            return false;
        }
    }
    m_settings.nominalLpi = float(lpi);
    // Width and range are truncated to whole numbers: 7.9 becomes 7.
    m_settings.rulerWidth = int32_t(width);
    m_settings.range = int32_t(range);
    // The combo index is stored, so the entry shown as 1 is stored as 0.
    m_settings.precision = m_precision->currentIndex();
    return true;
}

void CTestPage::listRows(const testpage::Page& page)
{
    // Replaces the rows of any earlier print.
    m_rows->clear();
    for (int64_t j = 0; j < page.rowCount(); ++j) {
        const testpage::Row row = page.row(j);
        auto* item = new QListWidgetItem(QStringLiteral("第 %1 行：%2 LPI%3")
                                             .arg(j + 1)
                                             .arg(row.label, j == m_settings.range ? QStringLiteral("（标称）") : QString()),
                                         m_rows);
        // testpage::rowLpi gives the number that useChosenRow emits; the label is only for
        // display.
        item->setData(kLpiRole, testpage::rowLpi(row));
    }
    // No row starts chosen, so the user must pick one before 用作项目 LPI can be enabled.
    m_rows->setCurrentRow(-1);
    for (QWidget* w : {static_cast<QWidget*>(m_hint), static_cast<QWidget*>(m_rows), static_cast<QWidget*>(m_use)})
        w->show();
    m_use->setEnabled(false);
}

void CTestPage::useChosenRow()
{
    QListWidgetItem* item = m_rows->currentItem();
    // Needed because a double click bypasses the disabled button; without an open project nothing
    // is emitted.
    if (!item || !m_projectOpen)
        return;
    Q_EMIT lpiChosen(item->data(kLpiRole).toDouble());
}

void CTestPage::PrintTestPage()
{
    // Disabled while the handler runs, including while the print setup dialog is open.
    m_back->setEnabled(false);
    // Whatever happens below, "返回" comes back.
    struct Enable {
        QPushButton* button;
        ~Enable() { button->setEnabled(true); }
    } enableBack{m_back};

    // A field that is not a number has been reported; printing the values
    // it left behind would not be what the user asked for.
    if (!readControls())
        return;
    // Checked before print setup so a bad LPI is reported without first showing the setup dialog.
    if (!testpage::lpiPositive(m_settings)) {
        prompter().message(this, QString::fromUtf8(testpage::kBadLpiText));
        return;
    }
    // Cancelling the setup dialog ends here with nothing printed and the listed rows unchanged.
    if (!printersetup::runPrintSetup(this, *m_printer))
        return;
    // The pitch of every row must be positive at this printer's resolution.
    const double dpi = m_printer->resolution();
    // Repeated after setup because the resolution is only known once the printer is chosen; both
    // checks show the same message.
    if (!testpage::printable(m_settings, dpi)) {
        prompter().message(this, QString::fromUtf8(testpage::kBadLpiText));
        return;
    }
    m_printer->setDocName(QString::fromUtf8(testpage::kDocumentName));
    const bool drawn = testpage::drawTestPage(m_printer.get(), m_settings, dpi, dpi, printersetup::deviceName(*m_printer));
    // A draw that returns true can still leave the printer in its error state, so both are
    // checked.
    if (!drawn || m_printer->printerState() == QPrinter::Error) {
        prompter().message(this, printersetup::printFailed(*m_printer));
        return;
    }
    // The rows are rebuilt from the same settings and dpi the page was drawn with, so their
    // numbers match the printed labels.
    listRows(testpage::Page(m_settings, dpi, dpi, QString()));
    // A page that went into a file (no printer, or print to file) says where.
    const QString file = printersetup::outputFile(*m_printer);
    // An empty name means the page went to a printer, and nothing is announced.
    if (!file.isEmpty())
        announceWritten(file);
}
