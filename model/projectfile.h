#pragma once
// The project (.vmx) and template (.vmt) files: little-endian tagged layer
// items with UTF-16LE strings, PNG image blocks, contour and span blocks.

#include <QString>

class CVemoDoc;
class QIODevice;

struct LoadResult {
    bool opened = false;     // the project window opens (also after an early stop)
    bool complete = false;   // read to the end; opened but not complete: read only in part
    QString message;         // what to tell the user; empty when nothing

    static LoadResult refused(const QString& message) { return {false, false, message}; }
};

struct SaveResult {
    bool ok = false;
    QString message;
};

// Loading keeps the settings and the layers read before a damaged item.
LoadResult loadProject(CVemoDoc& doc, const QString& path);
LoadResult loadProject(CVemoDoc& doc, QIODevice* device);
// Appends the template's layers to the project; settings stay.
LoadResult loadTemplate(CVemoDoc& doc, const QString& path);
LoadResult loadTemplate(CVemoDoc& doc, QIODevice* device);

// Saving writes a temporary file beside the target and renames it, so a
// failure leaves the previous file as it was. A saved project is no longer changed.
SaveResult saveProject(CVemoDoc& doc, const QString& path);
SaveResult saveTemplate(const CVemoDoc& doc, const QString& path);
bool writeProject(const CVemoDoc& doc, QIODevice* device);
bool writeTemplate(const CVemoDoc& doc, QIODevice* device);

// The zoom the project's first view takes after a complete load or save:
// tall canvases are shown smaller so they fit.
double zoomAfterLoad(const CVemoDoc& doc, double currentZoom);

namespace fileText {
inline const char* const kOpenError = "文件打开错误！";
inline const char* const kBadVersion = "文件打开错误，不支持的版本！";
inline const char* const kProjectNoMemory = "内存空间不够，文件读取失败";
inline const char* const kTemplateNoMemory = "内存不足！";
inline const char* const kSaveError = "文件保存失败！";
} // namespace fileText
