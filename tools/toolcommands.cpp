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

namespace {

// The dialog paints into its own copy, never into pixels the layer shares.
QImage editableCopy(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32).copy(); }

} // namespace

bool runLocalPatch(QWidget* parent, CVemoDoc& doc, Layer& layer)
{
    if (layer.leftImage.isNull())
        return false;
    // A contoured layer's right picture is warped from its left one at every
    // separation, which would undo any patch made to it; it follows the
    // patched left picture instead.
    const bool withRight = !layer.rightImage.isNull() && !layer.contour;
    QImage left = editableCopy(layer.leftImage);
    QImage right = withRight ? editableCopy(layer.rightImage) : QImage();
    if (left.isNull() || (withRight && right.isNull())) {
        prompter().message(parent, QStringLiteral("内存不足！"));
        return false;
    }
    CPatch dialog(std::move(left), std::move(right), parent);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return false;
    const bool rightEdited = withRight && dialog.edited(CPatch::RightPicture);
    // The left picture is taken as before unless only the right one was
    // painted: that one then leaves the left picture's bytes as they are.
    if (dialog.edited(CPatch::LeftPicture) || !rightEdited)
        layer.leftImage = dialog.image(CPatch::LeftPicture);
    if (rightEdited)
        layer.rightImage = dialog.image(CPatch::RightPicture);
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
