/*
 * toggle switches print proofing for one view. Turning it off drops the view's shared Proof.
 * Turning it on builds a Proof from the press that the saved PressChoice gives, and asks for a
 * profile file only when that choice fails. Either way the menu check is synchronised and the view
 * recomposes.
 */
#include "view/proofcommand.h"

#include <QAction>

#include "ui/commandids.h"
#include "ui/prompter.h"
#include "colour/presschoice.h"
#include "view/vemoview.h"

namespace proofcommand {

namespace {

// The menu item is checked while the active view proofs.
void showChecked(CVemoView& view)
{
    // Every checkable action in the window that carries the PrintProof id is updated, so all
    // copies of the command agree.
    for (QAction* action : view.window()->findChildren<QAction*>())
        if (action->isCheckable() && action->data().toInt() == cmd::PrintProof)
            action->setChecked(view.printProof != nullptr);
}

bool choosePress(CVemoView& view, colour::Press* press)
{
    colour::PressChoice choice = colour::PressChoice::load();
    QString message;
    // When the saved choice already yields a press, no dialog is shown.
    if (choice.press(press, &message))
        return true;
    FileDialogSpec spec;
    spec.caption = QString::fromUtf8(colour::kProfileCaption);
    spec.filter = QString::fromUtf8(colour::kProfileFilter);
    spec.initialName = choice.profilePath;
    const QStringList paths = prompter().openFiles(&view, spec);
    if (paths.isEmpty())
        return false;
    choice.profilePath = paths.first();
    if (!choice.press(press, &message)) {
        prompter().message(&view, message);
        return false;
    }
    // The choice is saved only when the new profile yields a press, so a cancel or a refusal keeps
    // the earlier saved choice.
    choice.save();
    return true;
}

} // namespace

void toggle(CVemoView& view)
{
    if (view.printProof) {
        view.printProof.reset();
    } else {
        colour::Press press;
        if (choosePress(view, &press))
            view.printProof = std::make_shared<const colour::Proof>(press);
    }
    // The check and the recomposition also run when the user cancels, and the check then reads
    // off.
    showChecked(view);
    view.Recompose();
}

} // namespace proofcommand
