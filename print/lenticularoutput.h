#pragma once
// What "打印" and "打印到文件" of the print layout preview make of a
// lenticular project: the interlaced picture, by layer (the 3D picture) or
// by sequence (a flip), at the printer's resolution on the laid-out page, or
// at a chosen resolution in a TIFF, BMP or JPEG file. The frame count, lens
// phase, lens direction, registration marks and file resolution are set in
// a group of options the output adds to the dialog.

#include <QGroupBox>
#include <QPointer>

#include "colour/presschoice.h"
#include "lenticular/interlacer.h"
#include "model/rowsink.h"
#include "print/pageoutput.h"

class CVemoDoc;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace lenticular {

class LenticularOptions : public QGroupBox {
    Q_OBJECT
public:
    // frames: the count the options start with.
    LenticularOptions(double fileDpi, int frames, QWidget* parent);
    int frames() const;
    double phase() const;
    double fileDpi() const;
    bool horizontal() const;
    bool marks() const;
    // The codec of a TIFF file; other files have none to choose.
    TiffCompression tiffCompression() const;
    // RGB or CMYK for a press (TIFF and JPEG files), remembered between sessions.
    const colour::PressChoice& pressChoice() const { return m_press; }

Q_SIGNALS:
    // What the preview shows changed: the frame count (and with it the
    // frame the print is seen as), the marks or the lenses' direction.
    void lookChanged();

private:
    void chooseProfile();
    void showPressChoice();
    void pressChanged();

    colour::PressChoice m_press;
    QComboBox* m_colour;
    QPushButton* m_profile;
    QLabel* m_profileName;
    QComboBox* m_intent;
    QComboBox* m_compression;
    QSpinBox* m_frames;
    QDoubleSpinBox* m_phase;
    QDoubleSpinBox* m_fileDpi;
    QCheckBox* m_horizontal;
    QCheckBox* m_marks;
};

class LenticularOutput : public PageOutput {
public:
    // The project is borrowed: the dialog and its progress window are
    // modal, so no edit can reach it while a print is made (the frames'
    // warps need its contours and spans, which a rendering snapshot leaves out).
    explicit LenticularOutput(const CVemoDoc& project);
    ~LenticularOutput() override;

    QWidget* createOptions(QWidget* parent, double fileDpi) override;
    // The middle frame of the print, as it is seen from straight in front.
    QImage previewPicture(const layoutpage::PageJob& job, double dpi) override;
    // The registration marks, where and as they print around the picture.
    void paintPreviewMarks(QImage& box, const QRect& picture, double pixelsPerInch,
                           const layoutpage::PageJob& job) override;
    // The margin of the marks, when they are asked for, at the file's resolution.
    double fileBorder(const layoutpage::PageJob& job) override;
    // The depth budget of a print by layer: "最大视差：每帧 0.8 条光栅（标题）".
    QString note(const layoutpage::PageJob& job, double dpi) override;
    bool print(QWidget* owner, QPrinter& printer, const layoutpage::PageJob& job, QString* message) override;
    // Writes the interlaced picture alone (with its marks), at the
    // resolution chosen in the options.
    bool writeFile(QWidget* owner, const QString& path, double dpi, const layoutpage::PageJob& job,
                   QString* message) override;

    // What a page job is printed with at dpi.
    PrintSettings settingsFor(const layoutpage::PageJob& job, double dpi) const;

private:
    // Asks before a print whose lenses get fewer dots than frames, and
    // before one with a layer over the depth budget.
    bool confirm(QWidget* owner, const PrintSettings& settings) const;

    const CVemoDoc* m_project;
    QPointer<LenticularOptions> m_options;   // the dialog's child
};

} // namespace lenticular
