#include "print/previewdlg.h"

#include <QButtonGroup>
#include <algorithm>
#include <cmath>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/prompter.h"
#include "ui/panelfields.h"
#include "model/imaging.h"
#include "print/pageoutput.h"
#include "print/printersetup.h"

namespace {
// The frame the box is drawn in: dialog client pixels (118, 10) to (598, 580)
// hold every box LayoutBox can make.
constexpr int kCanvasLeft = 118;
constexpr int kCanvasTop = 10;
constexpr int kCanvasWidth = 480;
constexpr int kCanvasHeight = 570;
constexpr double kFileDpiWithoutPrinter = 300;
constexpr QRgb kPaper = 0xFFFFFFFFu;
// The most pixels the output's picture is made with: a poster laid out on
// small paper is mostly cut off at the box's edge, and it is made again on
// the user interface thread whenever an option changes.
constexpr double kMaxPicturePixels = 4e6;

CompositeOutput& plainOutput()
{
    static CompositeOutput output;
    return output;
}

QString unitCaption(int unit)
{
    switch (unit) {
    case 1: return QStringLiteral("单位：厘米");
    case 2: return QStringLiteral("单位：毫米");
    default: return QStringLiteral("单位：英寸");
    }
}

// What the paper field says while the page can only go to a file.
const char* const kNoPrinterPaper = "无打印机（输出到文件）";
} // namespace

// The frame: shows the dialog's preview picture and hands the mouse to it
// in dialog client pixels.
class PreviewCanvas : public QWidget {
public:
    explicit PreviewCanvas(CPreviewDlg* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("previewFrame"));
        setFixedSize(kCanvasWidth, kCanvasHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Moved to a screen of another pixel ratio: the box is drawn again for it.
        if (m_dialog->boxPixelRatio() != devicePixelRatioF())
            m_dialog->pixelRatioChanged();
        QPainter painter(this);
        const preview::Box& box = m_dialog->layout().box();
        painter.drawImage(QPoint(box.x, box.y) - CPreviewDlg::canvasOrigin(), m_dialog->previewImage());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dialog->pressAt(e->position().toPoint() + CPreviewDlg::canvasOrigin());
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_dialog->moveTo(e->position().toPoint() + CPreviewDlg::canvasOrigin()); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dialog->releaseAt(e->position().toPoint() + CPreviewDlg::canvasOrigin());
    }

private:
    CPreviewDlg* m_dialog;
};

QPoint CPreviewDlg::canvasOrigin() { return QPoint(kCanvasLeft, kCanvasTop); }

std::unique_ptr<QPrinter> CPreviewDlg::defaultPrinter() { return printersetup::defaultPrinter(); }

CPreviewDlg::CPreviewDlg(const QImage& picture, float pictureWidthInches, float pictureHeightInches, float gratingLpi,
                         int unitIndex, std::unique_ptr<QPrinter> printer, QWidget* parent)
    : QDialog(parent),
      m_picture(picture),
      m_gratingLpi(gratingLpi),
      m_unitIndex(unitIndex),
      m_printer(std::move(printer)),
      m_layout(pictureWidthInches, pictureHeightInches, pictureWidthInches, pictureHeightInches, m_printer != nullptr)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setObjectName(QStringLiteral("previewDialog"));

    auto edit = [this](const char* name, bool readOnly, bool right) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        if (right)
            e->setAlignment(Qt::AlignRight);
        return e;
    };
    m_paperEdit = edit("paperName", true, false);     // 1005
    m_widthEdit = edit("paperWidth", true, true);     // 1008
    m_heightEdit = edit("paperHeight", true, true);   // 1009
    m_leftEdit = edit("marginLeft", false, true);     // 1003
    m_topEdit = edit("marginTop", false, true);       // 1004
    m_lpiEdit = edit("gratingLpi", false, false);     // 1011

    m_paperGroup = new QGroupBox(unitCaption(unitIndex), this);
    auto* paperForm = new QFormLayout(m_paperGroup);
    paperForm->addRow(QStringLiteral("纸张"), m_paperEdit);
    paperForm->addRow(QStringLiteral("页宽"), m_widthEdit);
    paperForm->addRow(QStringLiteral("页高"), m_heightEdit);
    paperForm->addRow(QStringLiteral("左边距"), m_leftEdit);
    paperForm->addRow(QStringLiteral("上边距"), m_topEdit);

    auto* gratingGroup = new QGroupBox(QStringLiteral("光栅"), this);
    auto* gratingForm = new QFormLayout(gratingGroup);
    gratingForm->addRow(QStringLiteral("LPI"), m_lpiEdit);
    m_noteLabel = new QLabel(this);
    m_noteLabel->setObjectName(QStringLiteral("budgetLine"));
    m_noteLabel->setWordWrap(true);
    gratingForm->addRow(m_noteLabel);

    m_modes = new QButtonGroup(this);
    auto* bySequence = new QRadioButton(QStringLiteral("按序列输出"), this);   // 1014
    bySequence->setObjectName(QStringLiteral("bySequence"));
    auto* byLayer = new QRadioButton(QStringLiteral("按图层输出 "), this);     // 1015
    byLayer->setObjectName(QStringLiteral("byLayer"));
    m_modes->addButton(bySequence, layoutpage::BySequence);
    m_modes->addButton(byLayer, layoutpage::ByLayer);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    m_setupButton = button(QStringLiteral("打印设置"), "printSetup");   // 1012
    m_fileButton = button(QStringLiteral("打印到文件"), "printToFile"); // 1024
    m_printButton = button(QStringLiteral("打印"), "print");            // IDOK
    m_backButton = button(QStringLiteral("返回"), "back");              // IDCANCEL

    auto* controls = m_controls = new QVBoxLayout;
    controls->addWidget(m_paperGroup);
    controls->addWidget(gratingGroup);
    controls->addWidget(bySequence);
    controls->addWidget(byLayer);
    controls->addStretch();
    controls->addWidget(m_setupButton);
    controls->addWidget(m_fileButton);
    controls->addWidget(m_printButton);
    controls->addWidget(m_backButton);

    m_canvas = new PreviewCanvas(this);
    auto* main = new QHBoxLayout(this);
    main->addLayout(controls);
    main->addWidget(m_canvas);
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_setupButton, &QPushButton::clicked, this, &CPreviewDlg::printSetup);
    connect(m_fileButton, &QPushButton::clicked, this, &CPreviewDlg::printToFile);
    connect(m_printButton, &QPushButton::clicked, this, &CPreviewDlg::printPage);
    connect(m_backButton, &QPushButton::clicked, this, &QDialog::reject);
    // The two outputs print different pictures; the box shows the chosen one.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        m_outputMode = id;
        takeOutputPicture();
    });
    connect(m_lpiEdit, &QLineEdit::editingFinished, this, [this] {
        if (readLpi())
            showNote();
    });
    connect(m_leftEdit, &QLineEdit::textEdited, this, &CPreviewDlg::marginEdited);
    connect(m_topEdit, &QLineEdit::textEdited, this, &CPreviewDlg::marginEdited);
    // A typed margin is shown in the unit's own form once the typing is done.
    connect(m_leftEdit, &QLineEdit::editingFinished, this, &CPreviewDlg::fillControls);
    connect(m_topEdit, &QLineEdit::editingFinished, this, &CPreviewDlg::fillControls);

    // Start: the printer's paper, or the picture's own size without one.
    if (m_printer) {
        takePaper();
    } else {
        m_printButton->hide();
        m_paperName.clear();
        // Wide enough to be read whole.
        m_paperEdit->setMinimumWidth(m_paperEdit->fontMetrics().horizontalAdvance(QString::fromUtf8(kNoPrinterPaper)) + 16);
    }
    m_layout.setMargins(0, 0);
    m_lpiEdit->setText(QString::number(double(m_gratingLpi), 'g', 7));
    fillControls();
    LayoutBox();
    PlacePicture();
    DrawPreview();
    showNote();
}

CPreviewDlg::~CPreviewDlg() = default;

void CPreviewDlg::setOutput(PageOutput* output)
{
    if (m_output)
        m_output->previewChanged = nullptr;
    m_output = output;
    delete m_outputOptions;
    m_outputOptions = output ? output->createOptions(this, fileDpi()) : nullptr;
    if (m_outputOptions)
        m_controls->insertWidget(m_controls->indexOf(m_modes->button(layoutpage::ByLayer)) + 1, m_outputOptions);
    if (output)
        output->previewChanged = [this] { takeOutputPicture(); };
    takeOutputPicture();
}

double CPreviewDlg::pixelRatio() const { return m_canvas ? m_canvas->devicePixelRatioF() : 1.0; }

void CPreviewDlg::pixelRatioChanged()
{
    LayoutBox();
    takeOutputPicture();
}

void CPreviewDlg::takeFilePage()
{
    const float border = m_output ? float(m_output->fileBorder(pageJob())) : 0.0f;
    m_layout.setPaper(m_layout.pictureWidthInches() + 2 * border, m_layout.pictureHeightInches() + 2 * border);
    m_layout.setMargins(border, border);
    LayoutBox();
    fillControls();
}

void CPreviewDlg::takeOutputPicture()
{
    // Without a printer the page is what the file holds, which the options
    // may widen by a border of marks.
    if (!m_printer)
        takeFilePage();
    // Made at the box's resolution on the screen, so that it is drawn into
    // the box pixel for pixel, as sharp as the screen shows it.
    const double inches = double(m_layout.pictureWidthInches()) * double(m_layout.pictureHeightInches());
    double dpi = double(m_layout.box().pixelsPerInch) * pixelRatio();
    if (inches > 0)
        dpi = std::min(dpi, std::sqrt(kMaxPicturePixels / inches));
    m_shown = m_output ? m_output->previewPicture(pageJob(), dpi) : QImage();
    DrawPreview();
    showNote();
}

void CPreviewDlg::showNote()
{
    const QString note = m_output ? m_output->note(pageJob(), fileDpi()) : QString();
    m_noteLabel->setText(note);
    m_noteLabel->setVisible(!note.isEmpty());
}

bool CPreviewDlg::readLpi()
{
    double lpi = 0;
    if (!panelfields::readField(m_lpiEdit, limits::Field::Lpi, &lpi))
        return false;
    m_gratingLpi = float(lpi);
    return true;
}

double CPreviewDlg::fileDpi() const { return m_printer ? double(m_printer->resolution()) : kFileDpiWithoutPrinter; }

layoutpage::PageJob CPreviewDlg::pageJob() const
{
    layoutpage::PageJob job;
    job.picture = m_picture;
    job.render = m_render;
    job.pictureWidthInches = m_layout.pictureWidthInches();
    job.pictureHeightInches = m_layout.pictureHeightInches();
    job.marginLeft = m_layout.marginLeft();
    job.marginTop = m_layout.marginTop();
    job.paperWidth = m_layout.paperWidth();
    job.paperHeight = m_layout.paperHeight();
    job.outputMode = m_outputMode;
    job.gratingLpi = m_gratingLpi;
    return job;
}

void CPreviewDlg::takePaper()
{
    const printersetup::Paper paper = printersetup::paperOf(*m_printer);
    m_paperName = paper.name;
    m_layout.setPaper(paper.width, paper.height);
}

void CPreviewDlg::LayoutBox()
{
    m_layout.setPaper(m_layout.paperWidth(), m_layout.paperHeight());
    const preview::Box& box = m_layout.box();
    // In the screen's own pixels, which a high-density screen has more of.
    const double ratio = m_boxRatio = pixelRatio();
    m_previewImage = img::create(int(std::ceil(box.width * ratio)), int(std::ceil(box.height * ratio)));
    m_previewImage.setDevicePixelRatio(ratio);
}

void CPreviewDlg::PlacePicture() { m_layout.setMargins(m_layout.marginLeft(), m_layout.marginTop()); }

void CPreviewDlg::DrawPreview()
{
    if (!m_previewImage.isNull()) {
        {
            img::Surface surface(&m_previewImage);
            // The box is the paper: white, as the page is printed and written,
            // so that what the picture leaves transparent shows it as on the page.
            surface.clear(kPaper);
            // What lies outside the paper is cut off at the box's edge.
            surface.drawImage(shownPicture(), QRectF(m_layout.picture()));
        }
        if (m_output)
            m_output->paintPreviewMarks(m_previewImage, m_layout.picture(), m_layout.box().pixelsPerInch, pageJob());
    }
    m_canvas->update();
}

void CPreviewDlg::fillControls()
{
    m_paperEdit->setText(m_printer ? m_paperName : QString::fromUtf8(kNoPrinterPaper));
    m_paperEdit->setCursorPosition(0);
    m_widthEdit->setText(preview::formatLength(m_layout.paperWidth(), m_unitIndex));
    m_heightEdit->setText(preview::formatLength(m_layout.paperHeight(), m_unitIndex));
    m_leftEdit->setText(preview::formatLength(m_layout.marginLeft(), m_unitIndex));
    m_topEdit->setText(preview::formatLength(m_layout.marginTop(), m_unitIndex));
    if (QAbstractButton* b = m_modes->button(m_outputMode))
        b->setChecked(true);
}

bool CPreviewDlg::readControls()
{
    if (m_modes->checkedId() >= 0)
        m_outputMode = m_modes->checkedId();
    return readLpi();
}

void CPreviewDlg::marginEdited()
{
    // Read in the project's unit, kept in inches; text that is no length
    // yet (half typed) leaves the picture where it is.
    float left = m_layout.marginLeft(), top = m_layout.marginTop();
    const bool leftOk = preview::parseLength(m_leftEdit->text(), m_unitIndex, &left);
    const bool topOk = preview::parseLength(m_topEdit->text(), m_unitIndex, &top);
    if (!leftOk && !topOk)
        return;
    m_layout.setMargins(leftOk ? left : m_layout.marginLeft(), topOk ? top : m_layout.marginTop());
    DrawPreview();
}

void CPreviewDlg::pressAt(QPoint pos)
{
    readControls();
    m_layout.press(pos);
}

void CPreviewDlg::moveTo(QPoint pos)
{
    if (!m_layout.move(pos))
        return;
    fillControls();
    DrawPreview();
}

void CPreviewDlg::releaseAt(QPoint) { m_layout.release(); }

void CPreviewDlg::printSetup()
{
    // Without an installed printer the setup starts from a PDF printer, so
    // that a page can still be laid out for paper and printed to a file.
    std::unique_ptr<QPrinter> candidate;
    QPrinter* target = m_printer.get();
    if (!target) {
        candidate = printersetup::pdfPrinter();
        target = candidate.get();
    }
    if (!printersetup::runPrintSetup(this, *target))
        return;
    if (candidate) {
        m_printer = std::move(candidate);
        m_layout.setCanDrag(true);
        m_printButton->show();
    }
    takePaper();
    LayoutBox();
    PlacePicture();
    fillControls();
    update();
    takeOutputPicture();
}

void CPreviewDlg::printToFile()
{
    // A refused LPI says why in its field; nothing is printed with it.
    if (!readControls())
        return;
    FileDialogSpec spec;
    spec.defaultSuffix = QStringLiteral(".bmp");
    spec.filter = QStringLiteral("*.bmp|*.bmp|*.jpg|*.jpg|*.tif|*.tif|");
    // Prints go to their own folder, not where projects are saved.
    spec.folderKey = QStringLiteral("print");
    const QString path = prompter().saveFile(this, spec);
    if (path.isEmpty())
        return;
    QString message;
    PageOutput& output = m_output ? *m_output : plainOutput();
    if (!output.writeFile(this, path, fileDpi(), pageJob(), &message)) {
        if (!message.isEmpty())   // empty: stopped by the user
            prompter().message(this, message);
        return;
    }
    m_outputPath = m_writtenFile = path;
    accept();
}

void CPreviewDlg::printPage()
{
    if (!readControls())
        return;
    if (!m_printer)
        return;
    QString message;
    PageOutput& output = m_output ? *m_output : plainOutput();
    if (!output.print(this, *m_printer, pageJob(), &message)) {
        if (!message.isEmpty())   // empty: stopped by the user
            prompter().message(this, message);
        return;
    }
    m_writtenFile = printersetup::outputFile(*m_printer);
    accept();
}
