#pragma once
// 编辑 → 适应光栅深度: every depth of the project multiplied by one factor,
// so that the layer moving farthest moves exactly one lenticule between
// neighbouring frames of a print at the usual resolution. One step of the
// project's history.

class CVemoView;

namespace depthfit {

// False (with a message) when no layer has any depth to scale.
bool fitDepthToLens(CVemoView& view);

} // namespace depthfit
