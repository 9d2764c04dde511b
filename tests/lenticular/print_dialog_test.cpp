// The print layout preview with the lenticular output, on real widgets:
// printing to PDF, writing files, the pitch question and cancelling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/scriptedprompter.h"
#include "lenticular/interlacer.h"
#include "print/lenticularoutput.h"
#include "lenticular/marks.h"
#include "model/imaging.h"
#include "model/vemodoc.h"
#include "print/previewdlg.h"
#include "tests/colour/lcmsref.h"
#include "tests/contour/contourfixture.h"
#include "tests/lenticular/tiffread.h"
#include "tests/view/testlayers.h"

using namespace lenticular;
using testlayers::add;
using testlayers::at;

namespace {

std::unique_ptr<QPrinter> pdfPrinter(const QString& path, int dpi, QSizeF inches)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setResolution(dpi);
    printer->setPageLayout(QPageLayout(QPageSize(inches, QPageSize::Inch), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return printer;
}

// A PDF page rendered by Ghostscript at dpi: it lays an image drawn one
// pixel per device pixel down exactly (poppler resamples it a little).
QImage rasteriseExactly(const QString& pdf, int dpi, QString* error)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    QProcess gs;
    gs.start(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=png16m"),
                                    QStringLiteral("-r%1").arg(dpi), QStringLiteral("-sOutputFile=") + png, pdf});
    if (!gs.waitForStarted()) {
        *error = QStringLiteral("Ghostscript (gs) is not installed, see deps.sh");
        return {};
    }
    gs.waitForFinished(300000);
    if (gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0) {
        *error = QStringLiteral("gs failed: ") + QString::fromLocal8Bit(gs.readAllStandardError());
        return {};
    }
    return img::decodeFile(png);
}

template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc.canvasWidth = 2;
        doc.canvasHeight = 1.5f;
        doc.lpi = 10;
        add(doc, "back", {0, 0, 2, 1.5}, fixture::pattern(200, 150, 3), -30);
        add(doc, "front", {0.4, 0.3, 1.0, 0.8}, fixture::pattern(100, 80, 120), 40);
    }

    // A dialog on a PDF printer of 4 × 3-inch paper at dpi, with the lenticular output.
    std::unique_ptr<CPreviewDlg> dialog(int dpi, const QString& pdf)
    {
        auto d = std::make_unique<CPreviewDlg>(QImage(144, 108, QImage::Format_ARGB32), doc.canvasWidth,
                                               doc.canvasHeight, doc.lpi, 0, pdfPrinter(pdf, dpi, QSizeF(4, 3)));
        d->setOutput(&output);
        d->show();
        return d;
    }

    QTemporaryDir dir;
    CVemoDoc doc;
    LenticularOutput output{doc};
};

TEST_F(PrintDialogTest, PrintingToPdfPutsTheInterlacedFileOnThePage)
{
    const int dpi = 150;   // 15 dots under each of the 10 lenses per inch: one per frame
    ScriptedPrompter prompts;
    const QString file = dir.filePath("print.bmp");
    {
        auto d = dialog(dpi, dir.filePath("unused.pdf"));
        child<QDoubleSpinBox>(*d, "fileDpi")->setValue(dpi);
        child<QCheckBox>(*d, "registrationMarks")->setChecked(true);
        child<QDoubleSpinBox>(*d, "lensPhase")->setValue(0.25);
        prompts.answerSave(file);
        QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    const QImage interlaced = img::decodeFile(file);
    ASSERT_FALSE(interlaced.isNull());
    const int margin = markLayout(dpi).margin;
    ASSERT_EQ(interlaced.size(), QSize(300 + 2 * margin, 225 + 2 * margin));

    const QString pdf = dir.filePath("print.pdf");
    {
        auto d = dialog(dpi, pdf);
        child<QCheckBox>(*d, "registrationMarks")->setChecked(true);
        child<QDoubleSpinBox>(*d, "lensPhase")->setValue(0.25);
        // The picture typed 1 inch in and 0.8 inch down.
        for (auto [name, text] : {std::pair{"marginLeft", "1.00inch"}, std::pair{"marginTop", "0.80inch"}}) {
            QLineEdit* edit = child<QLineEdit>(*d, name);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QTest::mouseClick(child<QPushButton>(*d, "print"), Qt::LeftButton);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.lastMessage().toStdString();
    }
    QString error;
    const QImage page = rasteriseExactly(pdf, dpi, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    ASSERT_EQ(page.size(), QSize(600, 450));
    // The picture and its marks, rendered back at the print's resolution,
    // are the file pixel for pixel.
    const QImage printed = page.copy(150 - margin, 120 - margin, interlaced.width(), interlaced.height());
    int differing = 0;
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            differing += (at(printed, x, y) & 0xFFFFFF) != (at(interlaced, x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

TEST_F(PrintDialogTest, TheDialogsChoicesReachThePicture)
{
    ScriptedPrompter prompts;
    doc.reset();
    doc.canvasWidth = 2;
    doc.canvasHeight = 1.5f;
    doc.lpi = 10;
    add(doc, "red", {0, 0, 2, 1.5}, testlayers::solid(4, 4, 0xFFFF0000u));
    add(doc, "hidden", {0, 0, 2, 1.5}, testlayers::solid(4, 4, 0xFF00FF00u))->visible = 0;
    add(doc, "blue", {0, 0, 2, 1.5}, testlayers::solid(4, 4, 0xFF0000FFu));
    // By sequence under horizontal lenses at 20 dpi: two dots a lens, one
    // per visible top-level layer; frame 0, the last layer, at the bottom.
    const QString file = dir.filePath("flip.bmp");
    auto d = dialog(150, dir.filePath("p.pdf"));
    child<QRadioButton>(*d, "bySequence")->click();
    child<QCheckBox>(*d, "horizontalLenses")->setChecked(true);
    child<QDoubleSpinBox>(*d, "fileDpi")->setValue(20);
    prompts.answerSave(file);
    QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.questions().isEmpty());
    const QImage flip = img::decodeFile(file);
    ASSERT_EQ(flip.size(), QSize(40, 30));
    EXPECT_NEAR(img::dpiX(flip), 20, 0.1);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; x += 13)
            ASSERT_EQ(at(flip, x, y), y % 2 ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
}

TEST_F(PrintDialogTest, FrameCountStartsAtTheDotsUnderALens)
{
    const struct {
        int dpi;
        float lpi;
        int frames;
    } cases[] = {{720, 60, 12}, {150, 10, 15}, {600, 60.12f, 9}, {300, 200, 2}, {1200, 10, 60}};
    for (const auto& c : cases) {
        doc.lpi = c.lpi;
        auto d = dialog(c.dpi, dir.filePath("p.pdf"));
        EXPECT_EQ(child<QSpinBox>(*d, "frameCount")->value(), c.frames) << c.dpi << " / " << c.lpi;
    }
}

TEST_F(PrintDialogTest, ThePreviewShowsTheMiddleFrameOfWhatIsPrinted)
{
    doc.reset();
    doc.canvasWidth = 2;
    doc.canvasHeight = 1.5f;
    doc.lpi = 10;
    // White, moving 0.5 inch right across the frames.
    add(doc, "moved", {0.5, 0.25, 0.5, 0.5}, testlayers::solid(4, 4, 0xFFFFFFFFu), 50);
    QImage composite(144, 108, QImage::Format_ARGB32);
    composite.fill(0xFF00FF00u);   // what the view would hand over
    CPreviewDlg d(composite, doc.canvasWidth, doc.canvasHeight, doc.lpi, 0, pdfPrinter(dir.filePath("p.pdf"), 150,
                                                                                          QSizeF(4, 3)));
    d.setOutput(&output);
    d.show();
    // Made at the box's resolution (4 x 3 inches in 470 x 352 pixels), to be
    // drawn into it pixel for pixel.
    const double ppi = d.layout().box().pixelsPerInch;
    ASSERT_EQ(ppi, 117.5);
    ASSERT_EQ(d.shownPicture().size(), QSize(235, 176));
    // Where the white layer starts along row 36 (0.3 inch down), in inches.
    auto firstWhite = [&] { return testlayers::firstColumnOf(d.shownPicture(), 36, 0xFFFFFFFFu) / ppi; };
    EXPECT_EQ(child<QSpinBox>(d, "frameCount")->value(), 15);
    EXPECT_NEAR(firstWhite(), 0.75, 1 / ppi);   // frame 7 of 15: half way
    EXPECT_EQ(at(d.previewImage(), 5, 5), 0xFF000000u);   // the print's black, not the view's picture

    child<QSpinBox>(d, "frameCount")->setValue(4);   // frame 1 of 4: a third of the way
    EXPECT_NEAR(firstWhite(), 0.5 + 0.5 / 3, 1 / ppi);
    child<QRadioButton>(d, "bySequence")->click();   // a flip shows its layers each at its place
    EXPECT_NEAR(firstWhite(), 0.5, 1 / ppi);
    child<QRadioButton>(d, "byLayer")->click();
    EXPECT_NEAR(firstWhite(), 0.5 + 0.5 / 3, 1 / ppi);
}

TEST_F(PrintDialogTest, APosterOnSmallPaperIsPreviewedWithinAPixelBudget)
{
    // 40 x 60 inches on 4 x 3-inch paper: at the box's 117.5 pixels an inch
    // the picture would take 33 million pixels, nearly all cut off.
    doc.canvasWidth = 40;
    doc.canvasHeight = 60;
    auto d = dialog(150, dir.filePath("p.pdf"));
    const QSize shown = d->shownPicture().size();
    EXPECT_LE(double(shown.width()) * shown.height(), 4e6);
    EXPECT_GE(double(shown.width()) * shown.height(), 3.9e6);
    EXPECT_NEAR(double(shown.width()) / shown.height(), 40.0 / 60.0, 0.01);
}

TEST_F(PrintDialogTest, ThePreviewShowsTheMarksWhereThePrintHasThem)
{
    ScriptedPrompter prompts;
    auto d = dialog(150, dir.filePath("p.pdf"));
    // The picture 1 inch in and 0.8 inch down, room for its half-inch margin of marks.
    for (auto [name, text] : {std::pair{"marginLeft", "1.00inch"}, std::pair{"marginTop", "0.80inch"}}) {
        QLineEdit* edit = child<QLineEdit>(*d, name);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    const QRect picture = d->layout().picture();
    const double ppi = d->layout().box().pixelsPerInch;
    const int margin = markLayout(ppi).margin, gap = markLayout(ppi).gap;
    auto shown = [&d](QPoint inBox) {
        const QImage frame = child<QWidget>(*d, "previewFrame")->grab().toImage();
        return frame.pixel(inBox + d->layout().box().rect().topLeft() - CPreviewDlg::canvasOrigin()) | 0xFF000000u;
    };
    // Dark runs along a row (or a column) of the box, between two places.
    auto darkRuns = [&d](QPoint from, QPoint step, int count) {
        const QImage frame = child<QWidget>(*d, "previewFrame")->grab().toImage();
        int runs = 0;
        bool wasDark = false;
        for (int i = 0; i < count; ++i) {
            const QPoint p = from + step * i + d->layout().box().rect().topLeft() - CPreviewDlg::canvasOrigin();
            const bool dark = qGray(frame.pixel(p)) < 128;
            runs += dark && !wasDark;
            wasDark = dark;
        }
        return runs;
    };
    const QPoint aboveCorner(picture.left() - 1, picture.top() - margin / 2);
    const QPoint leftOfCorner(picture.left() - margin / 2, picture.top() - 1);
    EXPECT_EQ(shown(aboveCorner), 0xFFFFFFFFu);   // no marks: paper

    child<QCheckBox>(*d, "registrationMarks")->setChecked(true);
    // Crop marks continue the picture's edges, clear of the corner...
    EXPECT_EQ(shown(aboveCorner), 0xFF000000u);
    EXPECT_EQ(shown(leftOfCorner), 0xFF000000u);
    EXPECT_EQ(shown(aboveCorner - QPoint(3, 0)), 0xFFFFFFFFu);
    EXPECT_EQ(shown(picture.topLeft() - QPoint(gap / 2, gap / 2)), 0xFFFFFFFFu);
    // ... and above and below the picture a line for every lens: 2 inches at 10 LPI.
    for (int y : {picture.top() - margin / 2, picture.bottom() + margin / 2})
        EXPECT_NEAR(darkRuns({picture.left(), y}, {1, 0}, picture.width()), 20, 1) << y;
    EXPECT_EQ(darkRuns({picture.left() - margin / 2, picture.top()}, {0, 1}, picture.height()), 0);

    // Horizontal lenses: the lines run beside the picture.
    child<QCheckBox>(*d, "horizontalLenses")->setChecked(true);
    EXPECT_EQ(darkRuns({picture.left() - margin / 2, picture.top()}, {0, 1}, picture.height()), 15);
    EXPECT_EQ(darkRuns({picture.left(), picture.top() - margin / 2}, {1, 0}, picture.width()), 0);

    child<QCheckBox>(*d, "registrationMarks")->setChecked(false);
    EXPECT_EQ(shown(aboveCorner), 0xFFFFFFFFu);
    EXPECT_EQ(shown(leftOfCorner), 0xFFFFFFFFu);
}

TEST_F(PrintDialogTest, WithoutAPrinterThePageIsTheFileMarksAndAll)
{
    ScriptedPrompter prompts;
    CPreviewDlg d(QImage(144, 108, QImage::Format_ARGB32), doc.canvasWidth, doc.canvasHeight, doc.lpi, 0, nullptr);
    d.setOutput(&output);
    d.show();
    EXPECT_EQ(child<QLineEdit>(d, "paperWidth")->text(), QString::fromUtf8("2.00英寸"));
    child<QDoubleSpinBox>(d, "fileDpi")->setValue(150);
    child<QSpinBox>(d, "frameCount")->setValue(15);
    child<QCheckBox>(d, "registrationMarks")->setChecked(true);
    // Half an inch of marks on every side, the picture inside it.
    EXPECT_EQ(child<QLineEdit>(d, "paperWidth")->text(), QString::fromUtf8("3.00英寸"));
    EXPECT_EQ(child<QLineEdit>(d, "paperHeight")->text(), QString::fromUtf8("2.50英寸"));
    EXPECT_EQ(child<QLineEdit>(d, "marginLeft")->text(), QString::fromUtf8("0.50英寸"));
    const QRect picture = d.layout().picture();
    const QImage frame = child<QWidget>(d, "previewFrame")->grab().toImage();
    const QPoint box = d.layout().box().rect().topLeft() - CPreviewDlg::canvasOrigin();
    EXPECT_EQ(frame.pixel(box + QPoint(picture.left() - 1, picture.top() / 4)) | 0xFF000000u, 0xFF000000u);   // a crop mark
    EXPECT_EQ(frame.pixel(box + QPoint(picture.left() / 4, picture.top() / 4)) | 0xFF000000u, 0xFFFFFFFFu);   // the corner

    // The file is that page.
    const QString file = dir.filePath("page.bmp");
    prompts.answerSave(file);
    QTest::mouseClick(child<QPushButton>(d, "printToFile"), Qt::LeftButton);
    ASSERT_EQ(d.result(), QDialog::Accepted) << prompts.lastMessage().toStdString();
    const QImage written = img::decodeFile(file);
    EXPECT_EQ(written.size(), QSize(450, 375));
    // Without marks the page is the picture again.
    child<QCheckBox>(d, "registrationMarks")->setChecked(false);
    EXPECT_EQ(child<QLineEdit>(d, "paperWidth")->text(), QString::fromUtf8("2.00英寸"));
    EXPECT_EQ(d.layout().picture().topLeft(), QPoint(0, 0));
}

TEST_F(PrintDialogTest, TooFewDotsPerLensAsksFirst)
{
    ScriptedPrompter prompts;
    const QString file = dir.filePath("blurred.tif");
    auto d = dialog(100, dir.filePath("p.pdf"));
    child<QDoubleSpinBox>(*d, "fileDpi")->setValue(100);   // 10 dots for 15 frames
    child<QSpinBox>(*d, "frameCount")->setValue(15);
    prompts.answerSave(file);
    prompts.answerYesNo(false);
    QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
    EXPECT_EQ(prompts.questions(),
              QStringList{QString::fromUtf8("每条光栅只有 10.0 个打印点，少于 15 帧，图像会模糊。是否继续？")});
    EXPECT_TRUE(prompts.messages().isEmpty());   // a No is no failure
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(QFile::exists(file));

    child<QSpinBox>(*d, "frameCount")->setValue(8);   // 10 dots for 8 frames: no question
    prompts.answerSave(file);
    QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
    EXPECT_EQ(prompts.questions().size(), 1);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(readTiff(file).compression, COMPRESSION_ADOBE_DEFLATE);
}

TEST_F(PrintDialogTest, TheBudgetLineFollowsTheFramesAndALayerOverItIsWarnedOf)
{
    ScriptedPrompter prompts;
    auto d = dialog(150, dir.filePath("p.pdf"));
    child<QDoubleSpinBox>(*d, "fileDpi")->setValue(150);
    auto* line = child<QLabel>(*d, "budgetLine");
    // 15 frames: the front layer (depth 40) moves 40 × 2 / 200 / 14 × 10 = 0.29 lenticule per step.
    child<QSpinBox>(*d, "frameCount")->setValue(15);
    EXPECT_EQ(line->text(), QString::fromUtf8("最大视差：每帧 0.3 条光栅（front）"));
    EXPECT_TRUE(line->isVisible());
    // 3 frames: 2 lenticules per step.
    child<QSpinBox>(*d, "frameCount")->setValue(3);
    EXPECT_EQ(line->text(), QString::fromUtf8("最大视差：每帧 2.0 条光栅（front）"));

    const QString file = dir.filePath("ghosts.tif");
    prompts.answerSave(file);
    prompts.answerYesNo(false);
    QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
    ASSERT_EQ(prompts.questions().size(), 1);
    EXPECT_TRUE(prompts.questions()[0].contains(QString::fromUtf8("“front”每帧移动 2.0 条光栅，超过 1 条，会出现重影。")))
        << prompts.questions()[0].toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(d->isVisible());

    // By sequence there is no depth to speak of.
    child<QRadioButton>(*d, "bySequence")->click();
    EXPECT_EQ(d->outputMode(), 0);
    EXPECT_FALSE(line->isVisible()) << line->text().toStdString();
}

TEST_F(PrintDialogTest, TheChosenTiffCodecIsTheFilesCodec)
{
    ScriptedPrompter prompts;
    auto d = dialog(150, dir.filePath("p.pdf"));
    child<QSpinBox>(*d, "frameCount")->setValue(8);
    auto* codec = child<QComboBox>(*d, "tiffCompression");
    codec->setCurrentIndex(codec->findText(QStringLiteral("LZW")));
    const QString file = dir.filePath("lzw.tif");
    prompts.answerSave(file);
    QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(readTiff(file).compression, COMPRESSION_LZW);
}

TEST_F(PrintDialogTest, CancellingTheProgressLeavesNoFile)
{
    ScriptedPrompter prompts;
    for (const char* name : {"big.tif", "big.pdf"}) {
        const bool pdf = QString::fromLatin1(name).endsWith(".pdf");
        const QString path = dir.filePath(name);
        doc.canvasWidth = 30;   // large enough to be stopped while it runs
        doc.canvasHeight = 20;
        auto d = dialog(300, pdf ? path : dir.filePath("p.pdf"));
        child<QDoubleSpinBox>(*d, "fileDpi")->setValue(300);
        // Stop as soon as the progress window shows.
        QTimer watch;
        bool cancelled = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && !cancelled) {
                    cancelled = true;
                    p->cancel();
                }
        });
        watch.start(20);
        if (!pdf)
            prompts.answerSave(path);
        // At 30 inches the back layer moves 1.6 lenticules per step: printed all the same.
        prompts.answerYesNo(true);
        QTest::mouseClick(child<QPushButton>(*d, pdf ? "print" : "printToFile"), Qt::LeftButton);
        watch.stop();
        EXPECT_TRUE(prompts.questions().value(0).startsWith(QString::fromUtf8("“back”每帧移动 1.6 条光栅"))) << name;
        prompts.clear();
        EXPECT_TRUE(cancelled) << name;
        EXPECT_TRUE(d->isVisible()) << name;
        EXPECT_TRUE(prompts.messages().isEmpty()) << name;
        EXPECT_FALSE(QFile::exists(path)) << name;
    }
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST_F(PrintDialogTest, CmykFilesForAChosenPressAndTheChoiceIsRemembered)
{
    const QString press = lcmsref::ghostscriptProfilePath("default_cmyk.icc");
    const QString rgbProfile = lcmsref::ghostscriptProfilePath("srgb.icc");
    if (press.isEmpty() || rgbProfile.isEmpty())
        GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    ScriptedPrompter prompts;
    {
        auto d = dialog(150, dir.filePath("p.pdf"));
        child<QSpinBox>(*d, "frameCount")->setValue(8);
        auto* colourMode = child<QComboBox>(*d, "colourMode");
        auto* profile = child<QPushButton>(*d, "pressProfile");
        auto* intent = child<QComboBox>(*d, "renderingIntent");
        EXPECT_EQ(colourMode->currentText(), QStringLiteral("RGB"));
        EXPECT_FALSE(profile->isEnabled()) << "an RGB file has no press";
        QTest::keyClick(colourMode, Qt::Key_Down);
        ASSERT_EQ(colourMode->currentText(), QStringLiteral("CMYK"));
        ASSERT_TRUE(profile->isEnabled());

        // Without a profile no CMYK file can be made, and none is.
        const QString cmykFile = dir.filePath("cmyk.tif");
        prompts.answerSave(cmykFile);
        QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
        EXPECT_FALSE(QFile::exists(cmykFile));
        ASSERT_EQ(prompts.messages().size(), 1);

        // An RGB profile is refused when chosen; the press's is taken.
        prompts.answerOpen({rgbProfile});
        QTest::mouseClick(profile, Qt::LeftButton);
        ASSERT_EQ(prompts.messages().size(), 2);
        EXPECT_TRUE(prompts.messages().last().contains(QStringLiteral("CMYK"))) << prompts.messages().last().toStdString();
        prompts.answerOpen({press});
        QTest::mouseClick(profile, Qt::LeftButton);
        EXPECT_EQ(child<QLabel>(*d, "pressProfileName")->text(), QStringLiteral("default_cmyk.icc"));
        QTest::keyClick(intent, Qt::Key_Down);
        EXPECT_EQ(intent->currentText(), QStringLiteral("相对比色"));

        prompts.answerSave(cmykFile);
        QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
        ASSERT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(prompts.messages().size(), 2);
    }
    // The next dialog (and the next session) starts with the same press.
    auto d = dialog(150, dir.filePath("p.pdf"));
    child<QSpinBox>(*d, "frameCount")->setValue(8);
    auto* colourMode = child<QComboBox>(*d, "colourMode");
    EXPECT_EQ(colourMode->currentText(), QStringLiteral("CMYK"));
    EXPECT_EQ(child<QComboBox>(*d, "renderingIntent")->currentText(), QStringLiteral("相对比色"));
    EXPECT_EQ(child<QLabel>(*d, "pressProfileName")->text(), QStringLiteral("default_cmyk.icc"));
    QTest::keyClick(colourMode, Qt::Key_Up);
    const QString rgbFile = dir.filePath("rgb.tif");
    prompts.answerSave(rgbFile);
    QTest::mouseClick(child<QPushButton>(*d, "printToFile"), Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);

    // The CMYK file is littleCMS's conversion of the RGB one, with the press's profile.
    const TiffRead rgb = readTiff(rgbFile);
    const CmykTiff cmyk = readCmykTiff(dir.filePath("cmyk.tif"));
    QFile profileFile(press);
    ASSERT_TRUE(profileFile.open(QIODevice::ReadOnly));
    const QByteArray profileBytes = profileFile.readAll();
    EXPECT_TRUE(cmyk.profile == profileBytes);
    ASSERT_EQ(cmyk.samples, 4);
    ASSERT_EQ(QSize(cmyk.width, cmyk.height), rgb.image.size());
    const std::vector<uint8_t> expected
        = lcmsref::convert(lcmsref::srgbProfile(), TYPE_BGRA_8, profileBytes, TYPE_CMYK_8, rgb.image.constBits(),
                           size_t(cmyk.width) * size_t(cmyk.height), INTENT_RELATIVE_COLORIMETRIC, true);
    lcmsref::expectInksNear(cmyk.ink, expected, 1.5, 4);
}

} // namespace

int main(int argc, char** argv)
{
    // The press chosen in one test must not reach the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
