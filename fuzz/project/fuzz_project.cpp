// Feeds arbitrary bytes to the project and template loaders. The first
// byte chooses the loader so that one corpus serves both.

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>

#include "model/projectfile.h"
#include "model/vemodoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_project";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size == 0)
        return 0;
    const bool asTemplate = data[0] & 1;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data + 1), int(size - 1));
    buffer.open(QIODevice::ReadOnly);
    CVemoDoc doc;
    if (asTemplate)
        loadTemplate(doc, &buffer);
    else
        loadProject(doc, &buffer);
    return 0;
}
