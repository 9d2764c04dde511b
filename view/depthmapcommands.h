#pragma once
// The view's depth map commands on the current layer: a map read from a
// picture file, made from the layer's own stereo pair or laid as a ramp,
// the map taken away, and the map shown over the picture.

class CVemoView;

namespace depthmapcommands {

inline const char* const kNoLayer = "必须先选定一个图层！";
inline const char* const kUnreadable = "深度图读取失败！";
inline const char* const kNoMap = "该图层没有深度图！";
inline const char* const kNoPicture = "该图层没有图像！";
inline const char* const kFewFeatures = "左右图共同的特征太少（纹理太少，或不是同一场景），无法生成深度图！";
inline const char* const kNoMatch = "左右图无法匹配，无法生成深度图！";
inline const char* const kNotRectified = "左右图没有对齐（匹配点上下相差 %1 像素），深度图可能不准。请先对齐立体对。";
inline const char* const kWorking = "正在从立体对生成深度图…";

void fromFile(CVemoView& view);
void fromPair(CVemoView& view);
void linearRamp(CVemoView& view);
void radialRamp(CVemoView& view);
void remove(CVemoView& view);
void toggleShow(CVemoView& view);

} // namespace depthmapcommands
