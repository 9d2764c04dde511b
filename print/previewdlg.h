#pragma once
// Dialog 136 "打印预览": the printable area of the printer's paper scaled
// into a box, the project's picture on it at its real size, dragged with the
// mouse (or typed) to set its margins; the printer and paper can be changed
// and the page printed or written to a file.

#include <QDialog>
#include <QPrinter>
#include <QImage>

#include <memory>

#include "print/layoutpage.h"
#include "print/previewgeometry.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class PageOutput;
class PreviewCanvas;

class CPreviewDlg : public QDialog {
    Q_OBJECT
public:
    // picture: the view's composite; its size on paper is the canvas size.
    // printer: the printer to lay out for; null when none is installed
    // (then the paper is the picture and "打印" is hidden). Use
    // defaultPrinter() for the default printer.
    CPreviewDlg(const QImage& picture, float pictureWidthInches, float pictureHeightInches, float gratingLpi,
                int unitIndex, std::unique_ptr<QPrinter> printer, QWidget* parent = nullptr);
    ~CPreviewDlg() override;

    static std::unique_ptr<QPrinter> defaultPrinter();

    // The output that "打印" and "打印到文件" hand the page to (not owned);
    // null restores the plain picture. Its options join the dialog's controls.
    void setOutput(PageOutput* output);

    // Makes the picture at the output's resolution for printing and files
    // (the preview shows the output's preview picture, else the composite).
    void setPictureRenderer(layoutpage::PictureRenderer render) { m_render = std::move(render); }

    // The laid-out page as it stands.
    layoutpage::PageJob pageJob() const;

    void LayoutBox();
    void PlacePicture();
    void DrawPreview();

    // Mouse handlers in dialog client pixels (the frame's coordinates).
    void pressAt(QPoint pos);
    void moveTo(QPoint pos);
    void releaseAt(QPoint pos);

    bool hasPrinter() const { return m_printer != nullptr; }
    QPrinter* printer() { return m_printer.get(); }
    const preview::Layout& layout() const { return m_layout; }
    const QImage& previewImage() const { return m_previewImage; }
    // The picture the box shows: what the output will print, else the composite.
    const QImage& shownPicture() const { return m_shown.isNull() ? m_picture : m_shown; }
    float gratingLpi() const { return m_gratingLpi; }
    int outputMode() const { return m_outputMode; }
    QString outputPath() const { return m_outputPath; }
    // The file the page was written to: by "打印到文件", or by "打印" on a
    // printer that prints into a file; empty when none was written.
    QString writtenFile() const { return m_writtenFile; }
    QString paperName() const { return m_paperName; }
    // The resolution files are written at: the printer's, else 300 dpi.
    double fileDpi() const;

    // Where dialog client pixel (0, 0) lies in the preview canvas.
    static QPoint canvasOrigin();

    // The box is drawn in the screen's pixels; the canvas calls this when
    // their ratio to the dialog's pixels changed.
    void pixelRatioChanged();
    double boxPixelRatio() const { return m_boxRatio; }

private:
    void printSetup();
    void printToFile();
    void printPage();
    void takePaper();
    void fillControls();
    // False when the LPI was refused (its field says why).
    bool readControls();
    void marginEdited();
    void takeOutputPicture();
    void takeFilePage();
    double pixelRatio() const;
    // The LPI field against its limits; false (the field saying why) when refused.
    bool readLpi();
    void showNote();

    QImage m_picture;
    QImage m_shown;   // the output's preview picture; null: m_picture
    layoutpage::PictureRenderer m_render;
    float m_gratingLpi;
    int m_unitIndex;
    int m_outputMode = layoutpage::ByLayer;
    QString m_paperName;
    QString m_outputPath;
    QString m_writtenFile;
    std::unique_ptr<QPrinter> m_printer;
    preview::Layout m_layout;
    QImage m_previewImage;
    double m_boxRatio = 1;   // screen pixels per dialog pixel the box is drawn in
    PageOutput* m_output = nullptr;

    PreviewCanvas* m_canvas;
    QGroupBox* m_paperGroup;
    QLineEdit* m_paperEdit;
    QLineEdit* m_widthEdit;
    QLineEdit* m_heightEdit;
    QLineEdit* m_leftEdit;
    QLineEdit* m_topEdit;
    QLineEdit* m_lpiEdit;
    class QLabel* m_noteLabel;
    QButtonGroup* m_modes;
    QPushButton* m_setupButton;
    QPushButton* m_fileButton;
    QPushButton* m_printButton;
    QPushButton* m_backButton;
    QVBoxLayout* m_controls;
    QWidget* m_outputOptions = nullptr;
};
