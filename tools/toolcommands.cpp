#include "tools/toolcommands.h"

#include <QDialog>

#include "ui/prompter.h"
#include "contour/contourtext.h"
#include "contour/separation.h"
#include "model/vemodoc.h"
#include "tools/patchdlg.h"
#include "tools/photorevise.h"

namespace phototools {

void runPhotoCorrection(QWidget* parent, Layer& layer)
{
    if (layer.leftImage.isNull() || layer.rightImage.isNull())
        return;
    CPhotoRevise dialog(layer, parent);
    prompter().exec(dialog);
}

bool runLocalPatch(QWidget* parent, CVemoDoc& doc, Layer& layer)
{
    if (layer.leftImage.isNull())
        return false;
    QImage copy = layer.leftImage.convertToFormat(QImage::Format_ARGB32).copy();
    if (copy.isNull()) {
        prompter().message(parent, QStringLiteral("内存不足！"));
        return false;
    }
    CPatch dialog(std::move(copy), parent);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return false;
    layer.leftImage = dialog.image();
    layer.kind |= LayerKind::Edited;
    if (layer.contour) {
        Layer* owner = nullptr;
        for (Layer* top = doc.firstLayer; top && !owner; top = top->next)
            if (top->name == layer.ownerName)
                owner = top;
        if (owner) {
            const int result = separateLayer(layer, *owner);
            const char* text = result == SeparateResult::Refused       ? contourText::kAnchorOutOfBounds
                               : result == SeparateResult::OutOfMemory ? contourText::kOutOfMemory
                               : result == SeparateResult::NoRegion    ? contourText::kNoContour
                                                                       : nullptr;
            if (text)
                prompter().message(parent, QString::fromUtf8(text));
        }
    }
    return true;
}

} // namespace phototools
