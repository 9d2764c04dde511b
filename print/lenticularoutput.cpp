/*
 * Offers interlaced print output for the layout preview. LenticularOptions holds the controls for
 * frames, lens phase, file resolution, TIFF compression, colour press, lens direction and marks,
 * and LenticularOutput reads them into PrintSettings for each request. Until createOptions has
 * run, settingsFor leaves frames, phase, direction and marks at PrintSettings' defaults. Printing
 * and file output both check the frame count and ask confirm about the lens pitch and depth
 * budget. They then run interlaceProject under a progress dialog into a RowSink: a PainterSink on
 * the printer's painter, or a file sink from openFile.
 */
#include "print/lenticularoutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPrinter>
#include <QSpinBox>

#include <cmath>

#include "ui/prompter.h"
#include "lenticular/depthbudget.h"
#include "lenticular/marks.h"
#include "print/printprogress.h"
#include "model/rowsink.h"
#include "model/limits.h"
#include "model/vemodoc.h"
#include "print/printersetup.h"

namespace lenticular {

namespace {

// Bands straight onto a painter whose unit is the device pixel, one pixel
// of the picture on one device pixel, drawn without loss.
class PainterSink : public RowSink {
public:
    // The painter is held by reference and must outlive the sink; origin is the device pixel where
    // the first row lands.
    PainterSink(QPainter& painter, QPoint origin)
        : m_painter(painter)
        , m_origin(origin)
    {
    }
    bool writesFromAnyThread() const override { return false; }   // the painter stays on its thread
    // Only the width is kept: each band is wrapped as an image of that width, and its height is
    // the row count passed to write.
    bool begin(int width, int, double) override
    {
        m_width = width;
        return true;
    }
    bool write(const QRgb* rows, qsizetype stride, int count) override
    {
        // The QImage wraps the caller's rows without copying, so it is drawn before write returns,
        // while the rows are still valid.
        const QImage band(reinterpret_cast<const uchar*>(rows), m_width, count, stride, QImage::Format_RGB32);
        m_painter.drawImage(QPoint(m_origin.x(), m_origin.y() + m_row), band);
        // Bands stack downward: after two bands of 64 rows the next one starts at origin.y() +
        // 128.
        m_row += count;
        return true;
    }
    bool finish() override { return true; }

private:
    QPainter& m_painter;
    QPoint m_origin;
    int m_width = 0, m_row = 0;
};

} // namespace

LenticularOptions::LenticularOptions(double fileDpi, int frames, QWidget* parent)
    : QGroupBox(QStringLiteral("立体输出"), parent)
{
    setObjectName(QStringLiteral("lenticularOptions"));
    m_frames = new QSpinBox(this);
    m_frames->setObjectName(QStringLiteral("frameCount"));
    // The same limits as every other place these numbers are typed.
    const limits::Limit& frameLimit = limits::limitOf(limits::Field::Frames);
    m_frames->setRange(int(frameLimit.min), int(frameLimit.max));
    m_frames->setValue(frames);
    // Frames here, and the lens direction and marks below, are the only controls wired to
    // lookChanged, which the output turns into a preview refresh.
    connect(m_frames, qOverload<int>(&QSpinBox::valueChanged), this, &LenticularOptions::lookChanged);
    m_phase = new QDoubleSpinBox(this);
    m_phase->setObjectName(QStringLiteral("lensPhase"));
    m_phase->setRange(limits::limitOf(limits::Field::Phase).min, limits::limitOf(limits::Field::Phase).max);
    m_phase->setDecimals(3);
    m_phase->setSingleStep(0.05);
    m_fileDpi = new QDoubleSpinBox(this);
    m_fileDpi->setObjectName(QStringLiteral("fileDpi"));
    m_fileDpi->setRange(limits::limitOf(limits::Field::PrintDpi).min, limits::limitOf(limits::Field::PrintDpi).max);
    m_fileDpi->setDecimals(1);
    m_fileDpi->setValue(fileDpi);
    m_fileDpi->setSuffix(QStringLiteral(" dpi"));
    m_horizontal = new QCheckBox(QStringLiteral("横向光栅"), this);
    m_horizontal->setObjectName(QStringLiteral("horizontalLenses"));
    m_marks = new QCheckBox(QStringLiteral("套准标记"), this);
    m_marks->setObjectName(QStringLiteral("registrationMarks"));
    connect(m_horizontal, &QCheckBox::toggled, this, &LenticularOptions::lookChanged);
    connect(m_marks, &QCheckBox::toggled, this, &LenticularOptions::lookChanged);
    m_compression = new QComboBox(this);
    m_compression->setObjectName(QStringLiteral("tiffCompression"));
    // Each item carries its TiffCompression value as data, which tiffCompression() reads back, so
    // the order of the list does not matter.
    m_compression->addItem(QStringLiteral("ZIP 压缩"), int(TiffCompression::Deflate));
    m_compression->addItem(QStringLiteral("LZW"), int(TiffCompression::Lzw));
    m_compression->addItem(QStringLiteral("无压缩"), int(TiffCompression::None));

    // m_press holds the press choice that showPressChoice displays and that pressChanged and
    // chooseProfile update and pass to save().
    m_press = colour::PressChoice::load();
    m_colour = new QComboBox(this);
    m_colour->setObjectName(QStringLiteral("colourMode"));
    m_colour->addItem(QStringLiteral("RGB"));
    m_colour->addItem(QStringLiteral("CMYK"));
    m_profile = new QPushButton(QStringLiteral("配置文件…"), this);
    m_profile->setObjectName(QStringLiteral("pressProfile"));
    m_profileName = new QLabel(this);
    m_profileName->setObjectName(QStringLiteral("pressProfileName"));
    m_intent = new QComboBox(this);
    m_intent->setObjectName(QStringLiteral("renderingIntent"));
    for (colour::Intent i : {colour::Intent::Perceptual, colour::Intent::Relative, colour::Intent::Saturation,
                             colour::Intent::Absolute})
        m_intent->addItem(colour::intentLabel(i), int(i));
    showPressChoice();
    // activated fires only on a user's choice, unlike currentIndexChanged, so the indexes set in
    // showPressChoice do not call pressChanged back.
    connect(m_colour, qOverload<int>(&QComboBox::activated), this, [this] { pressChanged(); });
    connect(m_intent, qOverload<int>(&QComboBox::activated), this, [this] { pressChanged(); });
    connect(m_profile, &QPushButton::clicked, this, [this] { chooseProfile(); });
    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(m_profile);
    profileRow->addWidget(m_profileName, 1);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("帧数"), m_frames);
    form->addRow(QStringLiteral("光栅相位"), m_phase);
    form->addRow(QStringLiteral("文件分辨率"), m_fileDpi);
    form->addRow(QStringLiteral("TIF 压缩"), m_compression);
    form->addRow(QStringLiteral("色彩"), m_colour);
    form->addRow(profileRow);
    form->addRow(QStringLiteral("意图"), m_intent);
    form->addRow(m_horizontal);
    form->addRow(m_marks);
}

int LenticularOptions::frames() const { return m_frames->value(); }
double LenticularOptions::phase() const { return m_phase->value(); }
double LenticularOptions::fileDpi() const { return m_fileDpi->value(); }
bool LenticularOptions::horizontal() const { return m_horizontal->isChecked(); }
bool LenticularOptions::marks() const { return m_marks->isChecked(); }
TiffCompression LenticularOptions::tiffCompression() const
{
    return TiffCompression(m_compression->currentData().toInt());
}

// Index 1 of the colour box is CMYK; the profile and intent apply only to CMYK and are disabled
// for RGB. An intent that is not listed gives findData -1, which clears the selection.
void LenticularOptions::showPressChoice()
{
    m_colour->setCurrentIndex(m_press.cmyk ? 1 : 0);
    m_intent->setCurrentIndex(m_intent->findData(int(m_press.intent)));
    m_profileName->setText(m_press.profilePath.isEmpty() ? QStringLiteral("（未选择）")
                                                         : QFileInfo(m_press.profilePath).fileName());
    m_profileName->setToolTip(m_press.profilePath);
    m_profile->setEnabled(m_press.cmyk);
    m_intent->setEnabled(m_press.cmyk);
}

void LenticularOptions::pressChanged()
{
    m_press.cmyk = m_colour->currentIndex() == 1;
    m_press.intent = colour::Intent(m_intent->currentData().toInt());
    m_press.save();
    showPressChoice();
}

void LenticularOptions::chooseProfile()
{
    FileDialogSpec spec;
    spec.caption = QString::fromUtf8(colour::kProfileCaption);
    spec.filter = QString::fromUtf8(colour::kProfileFilter);
    spec.initialName = m_press.profilePath;
    const QStringList paths = prompter().openFiles(this, spec);
    if (paths.isEmpty())
        return;
    // The profile is tried on a copy, so one that cannot build a Press neither replaces nor saves
    // the current choice.
    colour::PressChoice chosen = m_press;
    chosen.profilePath = paths.first();
    colour::Press press;
    QString message;
    // A profile that cannot be used is said now, not when the print is made.
    if (!chosen.press(&press, &message)) {
        prompter().message(this, message);
        return;
    }
    m_press = chosen;
    m_press.save();
    showPressChoice();
}

LenticularOutput::LenticularOutput(const CVemoDoc& project)
    : m_project(&project)
{
}

// The connection made in createOptions captures this, so it is removed here while the options
// widget may live on.
LenticularOutput::~LenticularOutput()
{
    // The options belong to the dialog, which may outlive this output.
    if (m_options)
        QObject::disconnect(m_options, &LenticularOptions::lookChanged, m_options, nullptr);
}

QWidget* LenticularOutput::createOptions(QWidget* parent, double fileDpi)
{
    // One frame per dot under a lens at the resolution the dialog starts with.
    m_options = new LenticularOptions(fileDpi, defaultFrames(fileDpi, lpiOf(m_project->lpi)), parent);
    // The dialog learns of changed frames, direction or marks only through previewChanged, which
    // may be left empty.
    QObject::connect(m_options, &LenticularOptions::lookChanged, m_options, [this] {
        if (previewChanged)
            previewChanged();
    });
    return m_options;
}

QImage LenticularOutput::previewPicture(const layoutpage::PageJob& job, double dpi)
{
    return middleFrame(*m_project, settingsFor(job, dpi), dpi);
}

void LenticularOutput::paintPreviewMarks(QImage& box, const QRect& picture, double pixelsPerInch,
                                         const layoutpage::PageJob& job)
{
    // Drawn in the box's own pixels, which a high-density screen has more
    // of than the dialog's.
    const double ratio = box.devicePixelRatio();
    // At 100 pixels per inch and a ratio of 2, the settings are made for 200 dpi, so the marks are
    // measured in the box's physical pixels.
    const PrintSettings settings = settingsFor(job, pixelsPerInch * ratio);
    if (!settings.marks)
        return;
    // The lines at the lens pitch come out grey where a preview pixel holds
    // more than one, as the band looks from a distance.
    QImage marks = marksAround(effectiveLens(*m_project, settings), int(std::lround(picture.width() * ratio)),
                               int(std::lround(picture.height() * ratio)));
    if (marks.isNull())
        return;
    // With the ratio set, the painter draws the marks at logical size; the margin is divided by
    // the same ratio, so a 40-pixel margin at ratio 2 shifts the marks 20 logical pixels up and
    // left.
    marks.setDevicePixelRatio(ratio);
    const double margin = markLayout(settings.lens.dpi).margin / ratio;
    QPainter painter(&box);
    painter.drawImage(QPointF(picture.topLeft()) - QPointF(margin, margin), marks);
}

double LenticularOutput::fileBorder(const layoutpage::PageJob&)
{
    // There is no border without options, without marks, or without a usable file resolution; the
    // negated test also refuses NaN.
    if (!m_options || !m_options->marks() || !(m_options->fileDpi() > 0))
        return 0;
    // The marks' margin is in pixels at the file resolution, so dividing gives inches: 60 pixels
    // at 300 dpi is a 0.2-inch border.
    return markLayout(m_options->fileDpi()).margin / m_options->fileDpi();
}

QString LenticularOutput::note(const layoutpage::PageJob& job, double dpi)
{
    const PrintSettings s = settingsFor(job, dpi);
    // A flip has no depth; an LPI being typed has none yet either.
    if (s.mode != OutputMode::ByLayer || !(s.lens.lpi > 0))
        return {};
    // The line comes from the project's depth budget for the lens's lpi and frame count.
    return budgetLine(depthBudget(*m_project, s.lens.lpi, s.lens.frames));
}

PrintSettings LenticularOutput::settingsFor(const layoutpage::PageJob& job, double dpi) const
{
    PrintSettings s;
    s.mode = job.outputMode == layoutpage::BySequence ? OutputMode::BySequence : OutputMode::ByLayer;
    s.lens.lpi = lpiOf(job.gratingLpi);
    s.lens.dpi = dpi;
    // Without options, the lens keeps PrintSettings' default frames, phase and direction, and the
    // marks keep their default.
    if (m_options) {
        s.lens.frames = m_options->frames();
        s.lens.phase = m_options->phase();
        s.lens.horizontal = m_options->horizontal();
        s.marks = m_options->marks();
    }
    return s;
}

bool LenticularOutput::confirm(QWidget* owner, const PrintSettings& settings) const
{
    // The pitch question is asked for every mode and the depth warning only for ByLayer; declining
    // either one returns false.
    const QString question = pitchQuestion(effectiveLens(*m_project, settings));
    if (!question.isEmpty() && !prompter().askYesNo(owner, question))
        return false;
    if (settings.mode != OutputMode::ByLayer)
        return true;
    const QString warning = budgetWarning(depthBudget(*m_project, settings.lens.lpi, settings.lens.frames));
    return warning.isEmpty() || prompter().askYesNo(owner, warning);
}

bool LenticularOutput::print(QWidget* owner, QPrinter& printer, const layoutpage::PageJob& job, QString* message)
{
    message->clear();
    // The printer's resolution is both the interlacing dpi and the painter's pixel unit, which
    // lets PainterSink put one picture pixel on one device pixel.
    const double dpi = printer.resolution();
    const PrintSettings settings = settingsFor(job, dpi);
    // Checked before confirm, so no question is asked when there is nothing to print.
    if (effectiveLens(*m_project, settings).frames < 1) {
        *message = QString::fromUtf8(kNoFrames);
        return false;
    }
    if (!confirm(owner, settings))
        return false;
    // The picture's top-left on whole device pixels, the marks around it.
    const QPointF at = layoutpage::pictureRect(job, dpi, dpi).topLeft();
    const int margin = printLayout(*m_project, settings).margin;
    // Rounding the picture corner and subtracting the marks' margin puts the bands on whole
    // pixels: a corner at (300.4, 150.6) with a 20-pixel margin gives an origin of (280, 131).
    const QPoint origin(qRound(at.x()) - margin, qRound(at.y()) - margin);
    // Records whether the painter opened on the printer; only then can a partial output file exist
    // to delete.
    bool began = false;
    const PrintResult result = runWithProgress(
        owner, QStringLiteral("正在打印……"), [&](const render::Progress& progress, const std::atomic<bool>* cancel) {
            QPainter painter;
            if (!painter.begin(&printer))
                return PrintResult{PrintResult::Failed, printersetup::printFailed(printer)};
            began = true;
            painter.setRenderHint(QPainter::LosslessImageRendering);
            PainterSink sink(painter, origin);
            PrintResult r = interlaceProject(*m_project, settings, sink, progress, cancel);
            // An unsuccessful run aborts the printer job before the painter is ended.
            if (!r.ok())
                printer.abort();
            const bool ended = painter.end();
            // A render that succeeded can still fail when the job ends; that case is reported with
            // the printer's failure message.
            if (r.ok() && (!ended || printer.printerState() == QPrinter::Error))
                r = {PrintResult::Failed, printersetup::printFailed(printer)};
            return r;
        });
    if (result.ok())
        return true;
    // A print into a file that did not finish leaves no file.
    if (began && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        QFile::remove(printer.outputFileName());
    if (result.status == PrintResult::Failed)
        *message = result.message;
    return false;
}

bool LenticularOutput::writeFile(QWidget* owner, const QString& path, double dpi, const layoutpage::PageJob& job,
                                 QString* message)
{
    message->clear();
    // Files are interlaced at the options' file resolution when there are options, not at the dpi
    // passed in.
    const PrintSettings settings = settingsFor(job, m_options ? m_options->fileDpi() : dpi);
    if (effectiveLens(*m_project, settings).frames < 1) {
        *message = QString::fromUtf8(kNoFrames);
        return false;
    }
    TiffOptions tiff;
    if (m_options)
        tiff.compression = m_options->tiffCompression();
    // BMP files stay RGB: the format has no CMYK.
    if (m_options && m_options->pressChoice().cmyk && fileTypeForPath(path) != FileType::Bmp
        && !m_options->pressChoice().press(&tiff.press, message))
        return false;
    // The sink is opened before confirm, so a path that cannot be opened is reported before any
    // question is asked.
    std::unique_ptr<RowSink> sink = openFile(path, tiff);
    if (!sink) {
        *message = QString::fromUtf8(kWriteFailed);
        return false;
    }
    if (!confirm(owner, settings))
        return false;
    const PrintResult result = runWithProgress(
        owner, QStringLiteral("正在输出文件……"),
        [&](const render::Progress& progress, const std::atomic<bool>* cancel) {
            return interlaceProject(*m_project, settings, *sink, progress, cancel);
        });
    if (result.status == PrintResult::Failed)
        *message = result.message;
    return result.ok();
}

} // namespace lenticular
