#include "print/printcommands.h"

#include <QPointer>

#include "ui/prompter.h"
#include "ui/statusnotice.h"
#include "print/lenticularoutput.h"
#include "model/undo.h"
#include "model/vemodoc.h"
#include "print/previewdlg.h"
#include "print/testpagedlg.h"
#include "view/render.h"
#include "view/rendersnapshot.h"

namespace printcommands {

void runTestPage(QWidget* owner, CVemoDoc* project)
{
    CTestPage dialog(owner);
    QPointer<CVemoDoc> doc = project;
    dialog.setNominalLpi(project ? project->lpi : 0.0f);
    dialog.setProjectOpen(project != nullptr);
    QObject::connect(&dialog, &CTestPage::lpiChosen, &dialog, [&dialog, doc](double lpi) {
        if (!doc)
            return;
        undo::record(*doc, QStringLiteral("设置光栅 LPI"), [&] { doc->lpi = float(lpi); });
        doc->notifyChanged();
        StatusNotice::instance().announce(QStringLiteral("项目的 LPI 已设为 %1").arg(lpi));
        dialog.accept();
    });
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
    if (!dialog.writtenFile().isEmpty())
        announceWritten(dialog.writtenFile());
}

} // namespace printcommands
