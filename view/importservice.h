#pragma once
// Bringing files into a project from the view and the document: the import
// command, the right-image import, the two replace commands and drops on a
// view. Templates are appended to the project here; photographs and PSD
// files go to the image and PSD importers.

#include <QString>
#include <QStringList>

class CVemoDoc;
class CVemoView;
class QWidget;

namespace importing {

// Command 32800: asks for files and imports them in the order chosen, then
// refreshes the project's first view.
void importCommand(CVemoDoc& doc, CVemoView* firstView);
// Command 32807: a right image for the current layer.
void importRight(CVemoView& view);
// Commands 32865 / 32866.
void replaceImage(CVemoView& view, bool left);
// Files dropped on a view.
void dropOnView(CVemoView& view, const QStringList& paths);

// The status line after an import: which layer is selected and where in the
// drawing order it lies (the back is the head of the list).
QString importedText(const QString& name, int count, bool atBack, bool atFront);

// After an import: a new composite, a new rendering, and the panels show
// the view's project again.
void refresh(CVemoView* view);

} // namespace importing
