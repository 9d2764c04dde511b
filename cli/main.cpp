// vemo-cli: batch use of the Vemo core. Every picture the program makes can
// be written to a file from here.

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "cli/command.h"
#include "model/runtimedir.h"
#include "vemo_version.h"

namespace {
void usage(FILE* out)
{
    std::fputs("Usage: vemo-cli COMMAND [options] [arguments]\n\nCommands:\n", out);
    for (const cli::Command& c : cli::commands())
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\nvemo-cli COMMAND --help shows a command's options; vemo-cli --version the version.\n", out);
}
} // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vemo-cli"));
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        // Asked for, the list is the output; without a command it is an error.
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == QLatin1String("--version")) {
        std::printf("vemo-cli %s\n", VEMO_VERSION);
        return 0;
    }
    for (const cli::Command& c : cli::commands())
        if (args[0] == QLatin1String(c.name))
            return c.run(args);
    std::fprintf(stderr, "vemo-cli: unknown command '%s'\n\n", qPrintable(args[0]));
    usage(stderr);
    return 2;
}
