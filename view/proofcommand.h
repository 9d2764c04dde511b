#pragma once
// 视图 → 印刷色预览: the view shows its picture as the press chosen for
// print files will print it, so colours beyond the press's inks are seen
// before printing. The press is the print dialog's (profile and intent);
// when none is chosen yet the command asks for its profile.

class CVemoView;

namespace proofcommand {

void toggle(CVemoView& view);

} // namespace proofcommand
