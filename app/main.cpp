/*
 * Starts the program: it answers --help and --version on standard output and exits. Otherwise it
 * prepares the runtime directory, builds the Qt application and the program object, and hands it
 * the arguments after the program path before running the event loop.
 */
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "app/vemoapp.h"
#include "model/runtimedir.h"
#include "vemo_version.h"

namespace {
// --help and --version answer before any window system is touched, so that
// scripts and the man page generator run them without a display.
bool answeredFromCommandLine(int argc, char** argv, int* exitCode)
{
    // Every argument is checked, not just the first, so an option placed after a project path is
    // still seen; the first match answers.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("vemo %s\n", VEMO_VERSION);
            *exitCode = 0;
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs("Usage: vemo [options] [PROJECT.vmx]\n"
                       "Composes stereoscopic pictures from layered photographs, for lenticular\n"
                       "prints and red-cyan anaglyphs. Opens PROJECT.vmx, or a new project\n"
                       "without one.\n\n"
                       "Options:\n"
                       "  -h, --help   Show this help and exit.\n"
                       "  --version    Show the version and exit.\n\n"
                       "Qt's own options (such as -platform offscreen) are accepted as well.\n"
                       "vemo-cli writes every picture the program makes from the command line.\n",
                       stdout);
            *exitCode = 0;
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (answeredFromCommandLine(argc, argv, &exitCode))
        return exitCode;
    ensureRuntimeDir();
    QApplication application(argc, argv);
    CVemoApp::setIdentity();
    CVemoApp::installQtTranslations();
    CVemoApp app;
    // mid(1) drops the program path. A failed start returns status 1 without entering the event
    // loop.
    if (!app.initInstance(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
