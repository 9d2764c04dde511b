#include "print/testpagedlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/prompter.h"
#include "print/printersetup.h"

namespace {
const char* const kNotANumber = "请输入一个数字。";
const char* const kNotAnInteger = "请输入一个整数。";
const char* const kPrintFailed = "打印失败，请检查打印机！";
} // namespace

CTestPage::CTestPage(QWidget* parent, std::unique_ptr<QPrinter> printer) : QDialog(parent), m_printer(std::move(printer))
{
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
    m_precision->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5")});
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("print"));      // IDOK
    m_print->setDefault(true);
    m_back = new QPushButton(QStringLiteral("返回"), this);
    m_back->setObjectName(QStringLiteral("back"));        // IDCANCEL

    auto* fields = new QGridLayout;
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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, &CTestPage::PrintTestPage);
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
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
    m_lpi->setText(QString::number(double(m_settings.nominalLpi), 'g', 7));
    m_range->setText(QString::number(m_settings.range));
    m_width->setText(QString::number(m_settings.rulerWidth));
    m_precision->setCurrentIndex(qBound(0, m_settings.precision, 4));
}

bool CTestPage::readControls()
{
    auto refuse = [this](QLineEdit* field, const char* text) {
        prompter().message(this, QString::fromUtf8(text));
        field->setFocus();
        field->selectAll();
        return false;
    };
    bool ok = false;
    const float lpi = m_lpi->text().trimmed().toFloat(&ok);
    if (!ok)
        return refuse(m_lpi, kNotANumber);
    m_settings.nominalLpi = lpi;
    const int width = m_width->text().trimmed().toInt(&ok);
    if (!ok)
        return refuse(m_width, kNotAnInteger);
    m_settings.rulerWidth = width;
    const int range = m_range->text().trimmed().toInt(&ok);
    if (!ok)
        return refuse(m_range, kNotAnInteger);
    m_settings.range = range;
    m_settings.precision = m_precision->currentIndex();
    return true;
}

void CTestPage::PrintTestPage()
{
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
    if (!testpage::lpiPositive(m_settings)) {
        prompter().message(this, QString::fromUtf8(testpage::kBadLpiText));
        return;
    }
    if (!printersetup::runPrintSetup(this, *m_printer))
        return;
    // The pitch of every row must be positive at this printer's resolution.
    const double dpi = m_printer->resolution();
    if (!testpage::printable(m_settings, dpi)) {
        prompter().message(this, QString::fromUtf8(testpage::kBadLpiText));
        return;
    }
    m_printer->setDocName(QString::fromUtf8(testpage::kDocumentName));
    const bool drawn = testpage::drawTestPage(m_printer.get(), m_settings, dpi, dpi, printersetup::deviceName(*m_printer));
    if (!drawn || m_printer->printerState() == QPrinter::Error)
        prompter().message(this, QString::fromUtf8(kPrintFailed));
}
