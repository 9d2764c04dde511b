#pragma once

#include "psdreader/document.h"
#include "psdreader/source.h"

namespace lamelo {

// Reads the sections of a PSD and checks the planes that will be handed out:
// a damaged merged image is refused here rather than half-read later; a
// layer whose planes do not fit is marked as one without pixels.
// Returns 0 or a negative status; on failure doc is unspecified.
int loadDocument(const Source& source, Document& doc);

} // namespace lamelo
