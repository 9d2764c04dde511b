#pragma once
// The project's animation command: a flip-book of its top-level layers, or
// the computed frame sequence, played in the animation window.

class CVemoDoc;
class QWidget;

void OnAnimation(CVemoDoc& doc, QWidget* owner);
// 计算模拟帧: the viewpoint frames of the project, computed and played,
// whether or not its layers would make a flip-book.
void OnSimulateFrames(CVemoDoc& doc, QWidget* owner);
