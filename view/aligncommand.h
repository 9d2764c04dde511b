#pragma once
// The view's command that lines up the selected pair layer's right picture
// with its left one, and tells the user what it corrected.

class CVemoView;

namespace aligning {

void alignSelectedPair(CVemoView& view);

inline const char* const kTitle = "对齐立体对";
inline const char* const kNoLayer = "没有选定操作图层!";
inline const char* const kAskDepth = "是否同时调整图层深度，使中间视差位于打印面上？";

} // namespace aligning
