#pragma once
// Dialog 135 "打印测试页": the fields of the grating test page, and printing
// it on a printer chosen in the print setup dialog. The dialog stays open
// for another print; "返回" closes it.

#include <QDialog>
#include <QPrinter>

#include <memory>

#include "print/testpage.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CTestPage : public QDialog {
    Q_OBJECT
public:
    // printer: where pages go; null takes the default printer, or a PDF
    // file where none is installed.
    explicit CTestPage(QWidget* parent = nullptr, std::unique_ptr<QPrinter> printer = nullptr);
    ~CTestPage() override;

    // The LPI the fields start from: the sheet the project is made for.
    void setNominalLpi(float lpi);
    // Whether a row may be taken into a project ("用作项目 LPI").
    void setProjectOpen(bool open);

    // The rows of the last page printed, as labelled on it.
    QListWidget* printedRows() const { return m_rows; }

Q_SIGNALS:
    // The user chose the row that looked even under the sheet.
    void lpiChosen(double lpi);

public:

    // The handler of "打印".
    void PrintTestPage();

    const testpage::Settings& settings() const { return m_settings; }
    QPrinter& printer() { return *m_printer; }

private:
    // Reads the fields in the order LPI, width, range, precision. A field
    // that is not a number is reported and stops the reading there; false then.
    bool readControls();
    void fillControls();
    // Lists the rows of the page just printed.
    void listRows(const testpage::Page& page);
    void useChosenRow();

    testpage::Settings m_settings;   // nominalLpi 0, range 10, precision 0, rulerWidth 7
    std::unique_ptr<QPrinter> m_printer;
    QLineEdit* m_lpi;
    QLineEdit* m_range;
    QLineEdit* m_width;
    QComboBox* m_precision;
    QPushButton* m_print;
    QPushButton* m_back;
    QLabel* m_hint;
    QListWidget* m_rows;
    QPushButton* m_use;
    bool m_projectOpen = false;
};
