#include "print/printcommands.h"

#include "app/prompter.h"
#include "model/vemodoc.h"
#include "print/previewdlg.h"
#include "print/testpagedlg.h"

namespace printcommands {

void runTestPage(QWidget* owner)
{
    CTestPage dialog(owner);
    prompter().exec(dialog);
}

void runPrintPreview(QWidget* owner, const QImage& composite, const CVemoDoc& doc)
{
    CPreviewDlg dialog(composite, doc.canvasWidth, doc.canvasHeight, doc.lpi, doc.unit, CPreviewDlg::defaultPrinter(),
                       owner);
    prompter().exec(dialog);
}

} // namespace printcommands
