#pragma once
// The poster print the lenticular benchmarks measure: by layer at 720 dpi,
// 15 viewpoints, under the project's own lenses.

#include "lenticular/interlacer.h"
#include "model/vemodoc.h"

namespace benchposter {

constexpr double kDpi = 720;

inline lenticular::PrintSettings settings(const CVemoDoc& doc)
{
    lenticular::PrintSettings s;
    s.mode = lenticular::OutputMode::ByLayer;
    s.lens.lpi = doc.lpi;
    s.lens.dpi = kDpi;
    s.lens.frames = 15;
    return s;
}

} // namespace benchposter
