// Writes every crafted file into a folder: for the memory-capped run of
// vemo-cli and for refreshing the fuzz seeds.
#include <QDir>
#include <QFile>
#include <QCoreApplication>

#include <cstdio>

#include "craftedfiles.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: make_crafted FOLDER\n", stderr);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const crafted::File& f : crafted::all()) {
        QFile file(dir.filePath(f.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(f.bytes) != f.bytes.size()) {
            std::fprintf(stderr, "make_crafted: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    // What the photos are imported into, with a layer for depth maps.
    QFile base(dir.filePath(QStringLiteral("base.vmx")));
    const QByteArray project = crafted::project(6, 9, {{QStringLiteral("photo"), {}, crafted::jpeg(32, 32), 6, 9}});
    if (!base.open(QIODevice::WriteOnly) || base.write(project) != project.size())
        return 1;
    QFile many(dir.filePath(QStringLiteral("sublayers-80000.vmx")));
    const QByteArray bytes = crafted::manySubLayers(80000);
    return many.open(QIODevice::WriteOnly) && many.write(bytes) == bytes.size() ? 0 : 1;
}
