#include "print/printcommands.h"

#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "lenticular/lenticularoutput.h"
#include "model/vemodoc.h"
#include "print/previewdlg.h"
#include "print/testpagedlg.h"
#include "view/render.h"
#include "view/rendersnapshot.h"

namespace printcommands {

void runTestPage(QWidget* owner, float lpi)
{
    CTestPage dialog(owner);
    dialog.setNominalLpi(lpi);
    prompter().exec(dialog);
}

void runPrintPreview(QWidget* owner, const QImage& composite, const CVemoDoc& doc, bool showLeft)
{
    CPreviewDlg dialog(composite, doc.canvasWidth, doc.canvasHeight, doc.lpi, doc.unit, CPreviewDlg::defaultPrinter(),
                       owner);
    // The dialog is modal, but a snapshot keeps the picture what it was
    // when the dialog opened, whatever the view does meanwhile.
    const std::shared_ptr<const CVemoDoc> project(snapshotForRendering(doc));
    dialog.setPictureRenderer([project, showLeft](QImage& target) { return RenderComposite(*project, showLeft, target); });
    // What is printed is the interlaced picture of the lenticular print.
    lenticular::LenticularOutput output(doc);
    dialog.setOutput(&output);
    prompter().exec(dialog);
    if (!dialog.outputPath().isEmpty())
        announceWritten(dialog.outputPath());
}

} // namespace printcommands
