/*
 * Loads a document from a source kept inside an OpenFile, which is handed out only on success, and
 * decodes images into caller buffers, turning a thrown Failure or standard exception into false.
 */
#include "psdreader/openfile.h"

#include "psdreader/loader.h"
#include "psdreader/render.h"
#include "psdreader/status.h"

#include <exception>
#include <new>

namespace lamelo {

int openSource(std::unique_ptr<Source> source, std::unique_ptr<OpenFile>& out)
{
    // Cleared first, so any failed status leaves the caller with no file.
    out.reset();
    std::unique_ptr<OpenFile> file(new (std::nothrow) OpenFile);
    if (!file)
        return LAMELO_ERR_OUT_OF_MEMORY;
    file->source = std::move(source);
    const int status = loadDocument(*file->source, file->doc);
    if (status == LAMELO_OK)
        out = std::move(file);
    return status;
}

namespace {

// Exceptions of any other type are not caught and pass on to the caller.
template <typename Fn>
bool guarded(Fn fn)
{
    try {
        fn();
        return true;
    } catch (const Failure&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool readMergedImage(const OpenFile& file, uint8_t* out)
{
    return guarded([&] { renderMerged(*file.source, file.doc, out); });
}

bool readLayerImage(const OpenFile& file, const Layer& layer, uint8_t* out)
{
    return guarded([&] { renderLayer(*file.source, file.doc, layer, out); });
}

} // namespace lamelo
