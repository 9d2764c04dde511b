// Feeds arbitrary bytes to the project and template loaders. The first
// byte chooses the loader so that one corpus serves both.

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/projectfile.h"
#include "model/vemodoc.h"

// libFuzzer would keep inputs to the size of the largest seed (a few KB),
// too small for the counts and blocks whose faults matter; unless told
// otherwise, let inputs grow to a megabyte.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)
            return 0;
    static std::vector<char*> args;
    static char maxLen[] = "-max_len=1048576";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, maxLen);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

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
