#pragma once
// The project's animation command: a flip-book of its top-level layers, or
// the computed frame sequence, played in the animation window.

class CVemoDoc;
class QWidget;

void OnAnimation(CVemoDoc& doc, QWidget* owner);
