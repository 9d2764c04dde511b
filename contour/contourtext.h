#pragma once
// Texts the contour tool shows for the results of its operations. The
// operations themselves only return codes; the dialogs and vemo-cli turn
// the codes into these messages.

namespace contourText {
// A contour that cannot be separated (classification −1, or no region at all).
inline const char* const kNoContour = "无布线操作或布线不完整！";
// A main-chain anchor lies at or beyond the image's right or bottom edge.
inline const char* const kAnchorOutOfBounds = "锚点超界，请注意！";
// The scratch pictures of a separation could not be made.
inline const char* const kOutOfMemory = "内存空间不够!请保存项目到文件后退出！";
// deleteCurrentAnchor refusals.
inline const char* const kAnchorHasBranch = "锚点有分支，不能删除！";
inline const char* const kNoAnchorToDelete = "没有锚点可以删除！";
// The contour tool looks a cut-out layer's owner up by name; two top-level
// layers carry that name.
inline const char* const kDuplicateOwner = "有相同的图层名称存在，请修改文件名后继续编辑!";
} // namespace contourText
