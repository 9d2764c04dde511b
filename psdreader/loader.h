#pragma once

#include "psdreader/document.h"
#include "psdreader/source.h"

namespace lamelo {

// Reads the sections of a PSD and checks every plane that will be handed
// out, so that a damaged merged image is refused here rather than half-read
// later, and a damaged layer is marked as one without pixels.
// Returns 0 or a negative status; on failure doc is unspecified.
int loadDocument(const Source& source, Document& doc);

} // namespace lamelo
