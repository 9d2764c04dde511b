#pragma once
// What "打印" and "打印到文件" of the print layout preview produce. The
// dialog lays the page out; an output turns the laid-out page into ink or a
// file. The default draws the project's picture as it is, at its real size;
// a lenticular output (the interlaced picture) takes its place through
// CPreviewDlg::setOutput.

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

#include "print/layoutpage.h"

class QPrinter;
class QWidget;

class PageOutput {
public:
    virtual ~PageOutput() = default;
    // Controls of the output's own, shown in the dialog (a child of parent);
    // null for none. fileDpi: the resolution the dialog would write files at.
    virtual QWidget* createOptions(QWidget* parent, double fileDpi)
    {
        (void)parent;
        (void)fileDpi;
        return nullptr;
    }
    // The picture the preview shows for the page: what this output prints,
    // at about dpi. Null: the page's own picture (the view's composite).
    virtual QImage previewPicture(const layoutpage::PageJob& job, double dpi)
    {
        (void)job;
        (void)dpi;
        return {};
    }
    // Draws on the preview box what this output prints around the picture
    // (registration marks), the picture lying at picture in the box's
    // pixels at pixelsPerInch. Nothing by default.
    virtual void paintPreviewMarks(QImage& box, const QRect& picture, double pixelsPerInch,
                                   const layoutpage::PageJob& job)
    {
        (void)box;
        (void)picture;
        (void)pixelsPerInch;
        (void)job;
    }
    // The border the output's files have around the picture (a margin of
    // registration marks), in inches: without a printer the page the
    // dialog shows is the file. None by default.
    virtual double fileBorder(const layoutpage::PageJob& job)
    {
        (void)job;
        return 0;
    }
    // A line the dialog shows under the grating's LPI (the depth budget of
    // the print); empty for none.
    virtual QString note(const layoutpage::PageJob& job, double dpi)
    {
        (void)job;
        (void)dpi;
        return {};
    }
    // Set by the dialog; called when the output's own options change what
    // previewPicture() shows.
    std::function<void()> previewChanged;

    // Prints the page on the printer. False with *message when it failed
    // (an empty message: the user stopped it).
    virtual bool print(QWidget* owner, QPrinter& printer, const layoutpage::PageJob& job, QString* message) = 0;
    // Writes the page to path at dpi. False with *message when it failed;
    // no file is left then.
    virtual bool writeFile(QWidget* owner, const QString& path, double dpi, const layoutpage::PageJob& job,
                           QString* message) = 0;
};

// The picture as the view composes it, scaled to its size in inches.
class CompositeOutput : public PageOutput {
public:
    bool print(QWidget* owner, QPrinter& printer, const layoutpage::PageJob& job, QString* message) override;
    bool writeFile(QWidget* owner, const QString& path, double dpi, const layoutpage::PageJob& job,
                   QString* message) override;
};
