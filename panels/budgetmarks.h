#pragma once
// Where the program shows the depth budget outside the print dialog: a mark
// on every layer of the tree that moves too far under the lenses or is cut
// by the canvas edge, and the selected layer's lenticules per step beside
// its depth in the value panel.

class CMyTree;
class CSetValue;
class CVemoDoc;
struct Layer;

namespace budgetmarks {

// The budget of the project as a print at the usual resolution takes it;
// marks (a warning icon, red text and the reason as tool tip) the tree
// items of layers over budget and clears the others.
void markTree(CMyTree* tree, const CVemoDoc& doc);
// The layer's figure beside its depth; empty for no layer or a hidden one.
void showInPanel(CSetValue* panel, const CVemoDoc& doc, const Layer* layer);

} // namespace budgetmarks
