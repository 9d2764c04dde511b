#pragma once
// Bringing photographs, templates and PSD files into a project. Questions
// and messages go through the callbacks, so the windows ask with their
// prompter and the command-line tool answers from its options.

#include <QString>
#include <QStringList>

#include <functional>

class CVemoDoc;
struct Layer;

struct ImportQuestions {
    // "超宽照片提示": split a photo wider than twice its height? Gets the
    // question's whole text (the path and the question).
    std::function<bool(const QString& question)> split;
    // "导入提示": import the second of two photos as the first one's right image?
    std::function<bool(const QString& first, const QString& second)> pair;
    // A message with its title (empty title: the program's name).
    std::function<void(const QString& text, const QString& title)> inform;
};

namespace importText {
inline const char* const kSplitTitle = "超宽照片提示";
inline const char* const kSplitQuestion = "\n    是否要切分为左右照片！";
inline const char* const kPairTitle = "导入提示";
inline const char* const kSizeMismatch = "照片大小不一致,不能导入！";
inline const char* const kReplaceMismatch = "图形宽高不相等，不能替换！";
inline const char* const kNoMemory = "内存不足！文件读取失败!";
inline const char* const kDropFailed = "\"%1\"导入文件失败！";
} // namespace importText

// The pair question's text for two selected photos.
QString pairQuestionText(const QString& first, const QString& second);

// Decodes the photo and makes it the new first top-level layer (split into a
// pair when asked and answered yes). Null with *error set when the file
// cannot be read; the project is then unchanged. A photo whose embedded
// colour profile could not be used comes in as sRGB, *error telling so.
Layer* importImage(CVemoDoc& doc, const QString& path, const std::function<bool(const QString&)>& askSplit, QString* error);

// The photo becomes the layer's right image when it has the left image's
// size. False with *message saying why (unreadable, or not the left image's
// size) when it does not; true with *message holding the notice of a colour
// profile that could not be used, empty otherwise.
bool attachRightImage(const QString& path, Layer& layer, QString* message = nullptr);

// which: -1 left, 1 right. Sets the edited flag even when the sizes differ.
// False with *message set when the image was not replaced; true with
// *message holding the notice of a colour profile that could not be used,
// empty otherwise.
bool replaceImage(const QString& path, int which, Layer& layer, QString* message);

// What the import command does with the chosen files: templates, PSD files
// and photos by their ending, then the pair question for two photos.
// Returns true when the project's tree may have changed.
bool importFiles(CVemoDoc& doc, const QStringList& paths, const ImportQuestions& ask);

// What a drop on the view does: photos, templates and PSD files by ending,
// other files ignored; the first photo that cannot be read stops the rest.
bool importDropped(CVemoDoc& doc, const QStringList& paths, const ImportQuestions& ask);
