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

// What a load does with the pictures: decode them (on every core), or only
// read their headers, for what needs no more than sizes and resolutions.
// Read for sizes only, a layer's images stay null and its leftEncoded /
// rightEncoded hold the size and resolution; such a document is not for saving.
enum class LoadPictures { Decode, SizesOnly };

// Loading keeps the settings and the layers read before a damaged item.
// A file whose pictures, by their headers, would take more memory than the
// document's pixel budget is refused whole (not opened, nothing added) with
// the no-memory message, before any picture is decoded.
LoadResult loadProject(CVemoDoc& doc, const QString& path, LoadPictures pictures = LoadPictures::Decode);
LoadResult loadProject(CVemoDoc& doc, QIODevice* device, LoadPictures pictures = LoadPictures::Decode);
// Appends the template's layers to the project; settings stay.
LoadResult loadTemplate(CVemoDoc& doc, const QString& path, LoadPictures pictures = LoadPictures::Decode);
LoadResult loadTemplate(CVemoDoc& doc, QIODevice* device, LoadPictures pictures = LoadPictures::Decode);

// Saving writes a temporary file beside the target and renames it, so a
// failure leaves the previous file as it was. A saved project is no longer changed.
// A picture unchanged since it was loaded or saved is written as the bytes
// it had; the others are encoded anew (and their bytes kept for the next save).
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
inline const char* const kSaveNoMemory = "内存不足，文件保存失败！";
} // namespace fileText
