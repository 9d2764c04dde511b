// The printing dialogs on real widgets, answered by the scripted prompter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "ui/scriptedprompter.h"
#include "ui/statusnotice.h"
#include "model/imaging.h"
#include "pagescan.h"
#include "print/pageoutput.h"
#include "print/previewdlg.h"
#include "print/testpagedlg.h"

namespace {

const QString kBadLpi = QString::fromUtf8("请输入正确的LPI值！");

// A PDF printer with paper of the given size and no margins, so that the
// printable area is the page.
std::unique_ptr<QPrinter> pdfPrinter(const QString& path, int dpi, QSizeF inches)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setResolution(dpi);
    printer->setPageLayout(QPageLayout(QPageSize(inches, QPageSize::Inch), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return printer;
}

template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void setText(QWidget& dialog, const char* name, const QString& text)
{
    child<QLineEdit>(dialog, name)->setText(text);
}

// ---- CTestPage ---------------------------------------------------------

TEST(TestPageDialog, StartsWithTheCommandsDefaults)
{
    ScriptedPrompter prompts;
    CTestPage dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("打印测试页"));
    EXPECT_EQ(child<QLineEdit>(dialog, "lpi")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(dialog, "range")->text(), "10");
    EXPECT_EQ(child<QLineEdit>(dialog, "width")->text(), "7");
    EXPECT_EQ(child<QComboBox>(dialog, "precision")->currentText(), "1");
    EXPECT_EQ(child<QComboBox>(dialog, "precision")->count(), 5);
    EXPECT_TRUE(child<QPushButton>(dialog, "print")->isDefault());
}

TEST(TestPageDialog, RefusesBadEntriesBeforeAskingForAPrinter)
{
    // Each refused field says why in its tool tip and keeps its text.
    struct Case {
        const char *lpi, *range, *width;
        const char* field;
        const char* reason;
    } cases[] = {
        {"0", "10", "7", "lpi", "LPI 必须在 1 到 1000 之间"},
        {"-50", "10", "7", "lpi", "LPI 必须在 1 到 1000 之间"},
        {"abc", "10", "7", "lpi", "请输入一个数字。LPI 必须在 1 到 1000 之间"},
        {"50", "ten", "7", "range", "请输入一个整数。范围必须在 0 到 50 之间"},
        {"50", "51", "7", "range", "范围必须在 0 到 50 之间"},
        {"50", "10", "7.5", "width", "请输入一个整数。宽度必须在 1 到 100 之间"},
        {"50", "10", "0", "width", "宽度必须在 1 到 100 之间"},
    };
    for (const Case& c : cases) {
        ScriptedPrompter prompts;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        CTestPage dialog(nullptr, pdfPrinter(pdf, 600, QSizeF(8.5, 11)));
        dialog.show();
        setText(dialog, "lpi", QString::fromLatin1(c.lpi));
        setText(dialog, "range", QString::fromLatin1(c.range));
        setText(dialog, "width", QString::fromLatin1(c.width));
        QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
        QLineEdit* field = child<QLineEdit>(dialog, c.field);
        EXPECT_EQ(field->toolTip(), QString::fromUtf8(c.reason)) << c.lpi << " " << c.range << " " << c.width;
        EXPECT_NE(field->styleSheet(), QString());   // the red frame
        EXPECT_TRUE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.count(ScriptedPrompter::Kind::Dialog), 0);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_TRUE(child<QPushButton>(dialog, "back")->isEnabled());
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST(TestPageDialog, AfterPrintingThePrintedRowsAreListedToChooseFrom)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    CTestPage dialog(nullptr, pdfPrinter(dir.filePath(QStringLiteral("t.pdf")), 600, QSizeF(8.5, 11)));
    dialog.setProjectOpen(true);
    dialog.show();
    QStringList said;
    QObject::connect(&StatusNotice::instance(), &StatusNotice::announced, &dialog, [&](const QString& s) { said << s; });
    QListWidget* rows = dialog.printedRows();
    EXPECT_FALSE(rows->isVisible());
    setText(dialog, "lpi", QStringLiteral("50"));
    setText(dialog, "range", QStringLiteral("2"));
    prompts.answerDialog(QDialog::Accepted);
    QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
    ASSERT_TRUE(rows->isVisible());
    // The page went into a file, and the file is named.
    EXPECT_EQ(said, QStringList{"已保存到 " + QDir::toNativeSeparators(dir.filePath(QStringLiteral("t.pdf")))});
    // 600 dpi / 11.8, 11.9, 12, 12.1, 12.2 pixels, as the page labels them.
    QStringList texts;
    for (int i = 0; i < rows->count(); ++i)
        texts << rows->item(i)->text();
    EXPECT_EQ(texts, (QStringList{"第 1 行：50.8475 LPI", "第 2 行：50.4202 LPI", "第 3 行：50.0000 LPI（标称）",
                                  "第 4 行：49.5868 LPI", "第 5 行：49.1803 LPI"}));
    QPushButton* use = child<QPushButton>(dialog, "useRow");
    EXPECT_FALSE(use->isEnabled());
    QList<double> chosen;
    QObject::connect(&dialog, &CTestPage::lpiChosen, [&](double lpi) { chosen << lpi; });
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(3)).center());
    ASSERT_TRUE(use->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(chosen, QList<double>{49.5868});
}

TEST(TestPageDialog, PrintsThePageAtThePrintersResolution)
{
    for (const int dpi : {600, 1200}) {
        ScriptedPrompter prompts;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        CTestPage dialog(nullptr, pdfPrinter(pdf, dpi, QSizeF(8.5, 11)));
        dialog.show();
        setText(dialog, "lpi", QStringLiteral("50"));
        prompts.answerDialog(QDialog::Accepted);   // the print setup dialog
        QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.lastMessage().toStdString();
        EXPECT_EQ(prompts.count(ScriptedPrompter::Kind::Dialog), 1);
        EXPECT_TRUE(dialog.isVisible());   // open for another page
        EXPECT_TRUE(child<QPushButton>(dialog, "back")->isEnabled());

        QString error;
        const QImage page = rasterisePdf(pdf, dpi, &error);
        ASSERT_FALSE(page.isNull()) << error.toStdString();
        expectTestPageMarks(page, dpi, 50, 10, 0, 7);
    }
}

TEST(TestPageDialog, CancelledSetupOrAPitchTooFineForThePrinterPrintsNothing)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    CTestPage dialog(nullptr, pdfPrinter(pdf, 300, QSizeF(8.5, 11)));
    dialog.show();
    setText(dialog, "lpi", QStringLiteral("50"));
    prompts.answerDialog(QDialog::Rejected);
    QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));

    // At 300 dpi, 300 LPI has a pitch of 1 pixel: 10 rows of 0.1 pixel less reach 0.
    setText(dialog, "lpi", QStringLiteral("300"));
    prompts.answerDialog(QDialog::Accepted);
    QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), QStringList{kBadLpi});
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(dialog.settings().range, 10);

    QTest::mouseClick(child<QPushButton>(dialog, "back"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

// ---- CPreviewDlg -------------------------------------------------------

// A 6 x 9 inch picture at 72 ppi: red, with a blue right half.
QImage picture()
{
    QImage image = img::create(432, 648);
    image.fill(0xFFFF0000u);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row + 216, row + 432, 0xFF0000FFu);
    }
    return image;
}

QPoint onCanvas(QPoint dialogPixel) { return dialogPixel - CPreviewDlg::canvasOrigin(); }

void drag(CPreviewDlg& dialog, QPoint from, QPoint to)
{
    QWidget* canvas = child<QWidget>(dialog, "previewFrame");
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, onCanvas(from));
    QMouseEvent move(QEvent::MouseMove, QPointF(onCanvas(to)), canvas->mapToGlobal(QPointF(onCanvas(to))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, onCanvas(to));
}

TEST(PreviewDialog, LaysTheBoxOutForThePaper)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    CPreviewDlg dialog(picture(), 6, 9, 60.12f, 0, pdfPrinter(dir.filePath("p.pdf"), 100, QSizeF(7, 10)));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("打印预览"));
    EXPECT_EQ(dialog.layout().box().rect(), QRect(162, 13, 392, 560));
    EXPECT_FLOAT_EQ(dialog.layout().box().pixelsPerInch, 56);
    EXPECT_EQ(dialog.layout().picture(), QRect(0, 0, 336, 504));
    EXPECT_EQ(child<QLineEdit>(dialog, "paperWidth")->text(), "7.00英寸");
    EXPECT_EQ(child<QLineEdit>(dialog, "paperHeight")->text(), "10.00英寸");
    EXPECT_EQ(child<QLineEdit>(dialog, "marginLeft")->text(), "0.00英寸");
    EXPECT_EQ(child<QLineEdit>(dialog, "gratingLpi")->text(), "60.12");
    EXPECT_TRUE(child<QRadioButton>(dialog, "byLayer")->isChecked());
    EXPECT_TRUE(child<QPushButton>(dialog, "print")->isVisible());

    // The box: white paper, the picture scaled onto it.
    const QImage& box = dialog.previewImage();
    ASSERT_EQ(box.size(), QSize(392, 560));
    EXPECT_EQ(img::pixelAt(box, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(img::pixelAt(box, 300, 500), 0xFF0000FFu);
    EXPECT_EQ(img::pixelAt(box, 340, 10), 0xFFFFFFFFu);
    EXPECT_EQ(img::pixelAt(box, 10, 508), 0xFFFFFFFFu);
    // ... and the frame shows it where the box is.
    const QImage shown = child<QWidget>(dialog, "previewFrame")->grab().toImage();
    EXPECT_EQ(shown.pixel(onCanvas({162 + 10, 13 + 10})), 0xFFFF0000u);
    EXPECT_EQ(shown.pixel(onCanvas({162 + 380, 13 + 10})), 0xFFFFFFFFu);

    // Landscape paper from the print setup dialog; the margins stay.
    dialog.printer()->setPageLayout(
        QPageLayout(QPageSize(QSizeF(10, 7), QPageSize::Inch), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    prompts.answerDialog(QDialog::Rejected);
    QTest::mouseClick(child<QPushButton>(dialog, "printSetup"), Qt::LeftButton);
    EXPECT_EQ(dialog.layout().box().rect(), QRect(162, 13, 392, 560));   // cancelled: nothing changes
    prompts.answerDialog(QDialog::Accepted);
    QTest::mouseClick(child<QPushButton>(dialog, "printSetup"), Qt::LeftButton);
    EXPECT_EQ(dialog.layout().box().rect(), QRect(120, 131, 470, 329));
    EXPECT_FLOAT_EQ(dialog.layout().box().pixelsPerInch, 47);
    EXPECT_EQ(dialog.layout().picture(), QRect(0, 0, 282, 423));
    EXPECT_EQ(dialog.previewImage().size(), QSize(470, 329));
    EXPECT_EQ(child<QLineEdit>(dialog, "paperWidth")->text(), "10.00英寸");
}

TEST(PreviewDialog, DraggingShowsTheMarginsInTheProjectsUnit)
{
    const char* expected[] = {"0.50英寸", "1.27厘米", "12.70毫米", ""};
    for (int unit = 0; unit < 4; ++unit) {
        ScriptedPrompter prompts;
        QTemporaryDir dir;
        CPreviewDlg dialog(picture(), 6, 9, 50, unit, pdfPrinter(dir.filePath("p.pdf"), 100, QSizeF(7, 10)));
        dialog.show();
        const QPoint grab(162 + 100, 13 + 50);
        drag(dialog, grab, grab + QPoint(28, 0));
        EXPECT_FLOAT_EQ(dialog.layout().marginLeft(), 0.5f) << unit;
        EXPECT_FLOAT_EQ(dialog.layout().marginTop(), 0) << unit;
        EXPECT_EQ(child<QLineEdit>(dialog, "marginLeft")->text(), QString::fromUtf8(expected[unit]));
        EXPECT_EQ(img::pixelAt(dialog.previewImage(), 27, 10), 0xFFFFFFFFu);
        EXPECT_EQ(img::pixelAt(dialog.previewImage(), 29, 10), 0xFFFF0000u);
        EXPECT_FALSE(dialog.layout().dragging());
    }
}

TEST(PreviewDialog, PressOutsideThePictureStartsNoDrag)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    CPreviewDlg dialog(picture(), 6, 9, 50, 0, pdfPrinter(dir.filePath("p.pdf"), 100, QSizeF(7, 10)));
    dialog.show();
    drag(dialog, {162 + 340, 13 + 10}, {162 + 380, 13 + 40});
    drag(dialog, {150, 300}, {200, 300});   // left of the box
    EXPECT_EQ(dialog.layout().picture().topLeft(), QPoint(0, 0));
    EXPECT_EQ(child<QLineEdit>(dialog, "marginLeft")->text(), "0.00英寸");
}

TEST(PreviewDialog, TypedMarginsAreReadInTheUnitAndMoveThePicture)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    CPreviewDlg dialog(picture(), 6, 9, 50, 1, pdfPrinter(dir.filePath("p.pdf"), 100, QSizeF(7, 10)));
    dialog.show();
    QLineEdit* left = child<QLineEdit>(dialog, "marginLeft");
    QLineEdit* top = child<QLineEdit>(dialog, "marginTop");
    left->selectAll();
    QTest::keyClicks(left, QStringLiteral("1.27"));
    EXPECT_FLOAT_EQ(dialog.layout().marginLeft(), 0.5f);
    EXPECT_EQ(dialog.layout().picture().topLeft(), QPoint(28, 0));
    EXPECT_EQ(img::pixelAt(dialog.previewImage(), 29, 10), 0xFFFF0000u);
    top->selectAll();
    QTest::keyClicks(top, QStringLiteral("5.08cm"));   // the unit may stay on it
    EXPECT_FLOAT_EQ(dialog.layout().marginTop(), 2.0f);
    EXPECT_EQ(dialog.layout().picture().topLeft(), QPoint(28, 112));
    // Half-typed text leaves the picture where it is; leaving the field shows the margin again.
    top->selectAll();
    QTest::keyClicks(top, QStringLiteral("-"));
    EXPECT_FLOAT_EQ(dialog.layout().marginTop(), 2.0f);
    QTest::keyClick(top, Qt::Key_Return);
    EXPECT_EQ(top->text(), "5.08厘米");
    EXPECT_EQ(left->text(), "1.27厘米");
}

TEST(PreviewDialog, WithoutAPrinterThePaperIsThePicture)
{
    ScriptedPrompter prompts;
    CPreviewDlg dialog(picture(), 6, 9, 50, 0, nullptr);
    dialog.show();
    EXPECT_FALSE(child<QPushButton>(dialog, "print")->isVisible());
    EXPECT_EQ(dialog.paperName(), "");
    EXPECT_EQ(child<QLineEdit>(dialog, "paperName")->text(), "无打印机（输出到文件）");
    EXPECT_EQ(child<QLineEdit>(dialog, "paperWidth")->text(), "6.00英寸");
    EXPECT_EQ(child<QLineEdit>(dialog, "paperHeight")->text(), "9.00英寸");
    EXPECT_EQ(dialog.layout().box().rect(), QRect(172, 13, 373, 560));
    EXPECT_EQ(dialog.layout().picture().size(), QSize(373, 560));
    drag(dialog, {200, 100}, {250, 150});
    EXPECT_EQ(dialog.layout().picture().topLeft(), QPoint(0, 0));
    EXPECT_EQ(child<QLineEdit>(dialog, "marginLeft")->text(), "0.00英寸");
}

TEST(PreviewDialog, PrintToFileWritesThePictureAtItsMargins)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    CPreviewDlg dialog(picture(), 6, 9, 50, 0, pdfPrinter(dir.filePath("p.pdf"), 100, QSizeF(7, 10)));
    dialog.show();
    drag(dialog, {162 + 100, 13 + 50}, {162 + 128, 13 + 64});   // 0.5 inch right, 0.25 down

    // Cancelled: nothing written, the dialog stays.
    QTest::mouseClick(child<QPushButton>(dialog, "printToFile"), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompts.count(ScriptedPrompter::Kind::Save), 1);
    const FileDialogSpec spec = prompts.entries().last().spec;
    EXPECT_EQ(spec.filter, "*.bmp|*.bmp|*.jpg|*.jpg|*.tif|*.tif|");
    EXPECT_EQ(spec.defaultSuffix, ".bmp");
    EXPECT_EQ(spec.folderKey, "print");   // the last folder printed to, remembered apart

    // A place that cannot be written: reported, the dialog stays.
    prompts.answerSave(dir.filePath("no/such/page.bmp"));
    QTest::mouseClick(child<QPushButton>(dialog, "printToFile"), Qt::LeftButton);
    EXPECT_TRUE(prompts.lastMessage().startsWith(QString::fromUtf8("文件保存失败！"))) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(dialog.isVisible());

    const QString path = dir.filePath("page.bmp");
    prompts.answerSave(path);
    QTest::mouseClick(child<QPushButton>(dialog, "printToFile"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.outputPath(), path);
    EXPECT_EQ(dialog.writtenFile(), path);
    const QImage page = img::decodeFile(path);
    ASSERT_EQ(page.size(), QSize(700, 1000));   // the paper at the printer's 100 dpi
    EXPECT_NEAR(img::dpiX(page), 100, 0.5);
    EXPECT_EQ(img::pixelAt(page, 48, 100), 0xFFFFFFFFu);
    EXPECT_EQ(img::pixelAt(page, 52, 27), 0xFFFF0000u);
    EXPECT_EQ(img::pixelAt(page, 52, 23), 0xFFFFFFFFu);
    EXPECT_EQ(img::pixelAt(page, 348, 500), 0xFFFF0000u);   // the halves meet 3 inches in
    EXPECT_EQ(img::pixelAt(page, 352, 500), 0xFF0000FFu);
    EXPECT_EQ(img::pixelAt(page, 652, 500), 0xFFFFFFFFu);
}

TEST(PreviewDialog, PrintPutsThePictureAtItsMarginsOnThePage)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("p.pdf");
    CPreviewDlg dialog(picture(), 6, 9, 50, 0, pdfPrinter(pdf, 100, QSizeF(7, 10)));
    dialog.show();
    drag(dialog, {162 + 100, 13 + 50}, {162 + 128, 13 + 64});
    QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_EQ(dialog.writtenFile(), pdf);   // for the command to name it
    QString error;
    const QImage page = rasterisePdf(pdf, 100, &error, true);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    ASSERT_EQ(page.size(), QSize(700, 1000));
    // Poppler's colours are close to, not exactly, the picture's.
    auto near = [&](int x, int y, QRgb want) {
        const QRgb got = img::pixelAt(page, x, y);
        return qAbs(qRed(got) - qRed(want)) < 40 && qAbs(qGreen(got) - qGreen(want)) < 40 &&
               qAbs(qBlue(got) - qBlue(want)) < 40;
    };
    EXPECT_TRUE(near(48, 100, 0xFFFFFFFFu));
    EXPECT_TRUE(near(52, 23, 0xFFFFFFFFu));
    EXPECT_TRUE(near(52, 27, 0xFFFF0000u));
    EXPECT_TRUE(near(345, 500, 0xFFFF0000u));   // poppler smooths the edge between the halves
    EXPECT_TRUE(near(355, 500, 0xFF0000FFu));
    EXPECT_TRUE(near(648, 500, 0xFF0000FFu));
    EXPECT_TRUE(near(652, 500, 0xFFFFFFFFu));
    EXPECT_TRUE(near(100, 928, 0xFFFFFFFFu));
}

// What the frame on screen shows at a point of the box (box pixels, the
// middle of one on a screen with more pixels).
QRgb shownAt(const QImage& frame, const CPreviewDlg& dialog, QPoint inBox)
{
    const QPointF p = QPointF(inBox + dialog.layout().box().rect().topLeft() - CPreviewDlg::canvasOrigin()) +
                      QPointF(0.5, 0.5);
    return frame.pixel((p * frame.devicePixelRatio()).toPoint());
}

TEST(PreviewDialog, ThePreviewShowsThePageAsItIsWritten)
{
    // The picture with its top inch transparent (an image with alpha): the
    // paper shows through it on the page, so it must in the box too.
    QImage withAlpha = picture();
    for (int y = 0; y < 72; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(withAlpha.scanLine(y)), withAlpha.width(), 0x00000000u);
    const struct {
        QSizeF paper;
        QPoint dragBy;
    } cases[] = {{QSizeF(7, 10), QPoint(28, 14)}, {QSizeF(10, 7), QPoint(47, -20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper.width());
        ScriptedPrompter prompts;
        QTemporaryDir dir;
        CPreviewDlg dialog(withAlpha, 6, 9, 50, 0, pdfPrinter(dir.filePath("p.pdf"), 100, c.paper));
        dialog.show();
        const QPoint grab = dialog.layout().box().rect().topLeft() + QPoint(100, 150);
        drag(dialog, grab, grab + c.dragBy);
        const QRect pictureRect = dialog.layout().picture();
        QWidget* canvas = child<QWidget>(dialog, "previewFrame");
        const QImage frame = canvas->grab().toImage();
        // Drawn in the screen's own pixels (more of them on a high-density screen).
        EXPECT_EQ(dialog.previewImage().size(), dialog.layout().box().rect().size() * canvas->devicePixelRatioF());

        // The paper around the picture is white, the picture's own body carries it.
        const QRect box(QPoint(0, 0), dialog.layout().box().rect().size());
        for (QPoint paper : {QPoint(2, 2), QPoint(box.right() - 2, box.bottom() - 2), QPoint(pictureRect.left() - 3, 300)})
            EXPECT_EQ(shownAt(frame, dialog, paper), 0xFFFFFFFFu) << paper.x() << "," << paper.y();
        EXPECT_EQ(shownAt(frame, dialog, pictureRect.topLeft() + QPoint(5, pictureRect.height() / 9 + 5)), 0xFFFF0000u);
        EXPECT_EQ(shownAt(frame, dialog, pictureRect.topLeft() + QPoint(pictureRect.width() - 5, 200)), 0xFF0000FFu);

        // Point for point, where the page is of one colour, the box shows that colour.
        const QString path = dir.filePath("page.bmp");
        prompts.answerSave(path);
        QTest::mouseClick(child<QPushButton>(dialog, "printToFile"), Qt::LeftButton);
        const QImage page = img::decodeFile(path);
        ASSERT_FALSE(page.isNull());
        const double scale = 100.0 / double(dialog.layout().box().pixelsPerInch);
        int compared = 0;
        for (int y = 1; y < box.height() - 1; y += 7) {
            for (int x = 1; x < box.width() - 1; x += 7) {
                const QPoint onPage(int((x + 0.5) * scale), int((y + 0.5) * scale));
                const QRgb colour = img::pixelAt(page, onPage.x(), onPage.y());
                bool even = true;
                for (int dy = -3; dy <= 3 && even; ++dy)
                    for (int dx = -3; dx <= 3 && even; ++dx)
                        even = img::pixelAt(page, qBound(0, onPage.x() + dx, page.width() - 1),
                                            qBound(0, onPage.y() + dy, page.height() - 1)) == colour;
                if (!even)
                    continue;
                ++compared;
                ASSERT_EQ(shownAt(frame, dialog, {x, y}), colour) << x << "," << y;
            }
        }
        EXPECT_GT(compared, 3000);
    }
}

TEST(PrintDialogs, APrintIntoAFileThatCannotBeWrittenNamesTheFileAndWhy)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("no/such/page.pdf");
    auto expectNamed = [&](const ScriptedPrompter& prompts) {
        const QString said = prompts.lastMessage();
        EXPECT_TRUE(said.startsWith(QString::fromUtf8("文件保存失败！"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(pdf))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8("不存在"))) << said.toStdString();
    };
    {
        ScriptedPrompter prompts;
        CPreviewDlg dialog(picture(), 6, 9, 50, 0, pdfPrinter(pdf, 100, QSizeF(7, 10)));
        dialog.show();
        QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
        expectNamed(prompts);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.writtenFile().isEmpty());
    }
    {
        ScriptedPrompter prompts;
        CTestPage dialog(nullptr, pdfPrinter(pdf, 600, QSizeF(8.5, 11)));
        dialog.show();
        setText(dialog, "lpi", QStringLiteral("50"));
        prompts.answerDialog(QDialog::Accepted);
        QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
        expectNamed(prompts);
    }
}

// The output receives the page as laid out, with what the user chose.
class RecordingOutput : public PageOutput {
public:
    bool print(QWidget*, QPrinter&, const layoutpage::PageJob& job, QString*) override
    {
        jobs.push_back(job);
        return true;
    }
    bool writeFile(QWidget*, const QString& path, double dpi, const layoutpage::PageJob& job, QString* message) override
    {
        jobs.push_back(job);
        dpis.push_back(dpi);
        *message = QStringLiteral("disk full: ") + path;
        return false;
    }
    std::vector<layoutpage::PageJob> jobs;
    std::vector<double> dpis;
};

TEST(PreviewDialog, TheOutputGetsTheLaidOutPageAndTheChoices)
{
    ScriptedPrompter prompts;
    QTemporaryDir dir;
    RecordingOutput output;
    CPreviewDlg dialog(picture(), 6, 9, 50, 0, pdfPrinter(dir.filePath("p.pdf"), 720, QSizeF(7, 10)));
    dialog.setOutput(&output);
    dialog.show();
    setText(dialog, "gratingLpi", QStringLiteral("60.12"));
    child<QRadioButton>(dialog, "bySequence")->click();
    drag(dialog, {162 + 100, 13 + 50}, {162 + 128, 13 + 50});

    prompts.answerSave(dir.filePath("x.tif"));
    QTest::mouseClick(child<QPushButton>(dialog, "printToFile"), Qt::LeftButton);
    EXPECT_EQ(prompts.lastMessage(), "disk full: " + dir.filePath("x.tif"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.outputPath().isEmpty());
    ASSERT_EQ(output.dpis.size(), 1u);
    EXPECT_EQ(output.dpis[0], 720);

    QTest::mouseClick(child<QPushButton>(dialog, "print"), Qt::LeftButton);
    ASSERT_EQ(output.jobs.size(), 2u);
    for (const layoutpage::PageJob& job : output.jobs) {
        EXPECT_EQ(job.outputMode, layoutpage::BySequence);
        EXPECT_FLOAT_EQ(job.gratingLpi, 60.12f);
        EXPECT_FLOAT_EQ(job.marginLeft, 0.5f);
        EXPECT_FLOAT_EQ(job.paperWidth, 7);
        EXPECT_FLOAT_EQ(job.pictureHeightInches, 9);
        EXPECT_EQ(job.picture.size(), QSize(432, 648));
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
