#pragma once
// The view's depth map commands on the current layer: a map read from a
// picture file, the map taken away, and the map shown over the picture.

class CVemoView;

namespace depthmapcommands {

inline const char* const kNoLayer = "必须先选定一个图层！";
inline const char* const kUnreadable = "深度图读取失败！";
inline const char* const kNoMap = "该图层没有深度图！";

void fromFile(CVemoView& view);
void remove(CVemoView& view);
void toggleShow(CVemoView& view);

} // namespace depthmapcommands
