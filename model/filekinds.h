#pragma once
// What the program does with a file, by its name: one rule for every drop
// target and every import dialog, so that a file imported when typed is
// also offered by the dialog and taken by a drop.

#include <QString>
#include <QStringList>

enum class FileKind {
    Project,    // .vmx: opens as a project
    Picture,    // .jpg .jpeg .png .bmp: a photograph
    StereoPair, // .mpo: a stereo camera's pair
    Psd,        // .psd: a layered picture
    Template,   // .vmt: the program's template
    Other,      // refused with a message
};

FileKind fileKindOf(const QString& path);

// Whether a file of this kind goes into a project (everything but projects
// and unknown files).
inline bool isImportable(FileKind kind)
{
    return kind != FileKind::Project && kind != FileKind::Other;
}

// The import dialog's filter, in the "desc|patterns|" form: everything
// isImportable accepts.
QString importFilter();
// The patterns of photographs alone ("*.jpg;*.jpeg;*.png;*.bmp"), for the
// commands that take one picture.
QString picturePatterns();

// Dropped files sorted by what happens to them, each list in the order
// dropped.
struct DroppedFiles {
    QStringList projects;  // open
    QStringList imports;   // go into the project under the drop
    QStringList refused;   // said so in refusedFilesText
};
DroppedFiles sortDropped(const QStringList& paths);

// "不能导入文件：<file>,不支持的文件格式！", naming every refused file.
QString refusedFilesText(const QStringList& refused);
