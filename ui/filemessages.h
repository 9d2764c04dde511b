#pragma once
// "文件保存失败！" and "文件打开错误！" alone leave the user guessing: the
// windows add the file and the likeliest cause they can see from outside
// (no such folder, no permission, a full disk, a short file).

#include <QString>

// message, then the file and the cause on lines of their own.
QString savingFailed(const QString& message, const QString& path);
QString openingFailed(const QString& message, const QString& path);

// message and the file, when the message says the cause itself.
QString namingFile(const QString& message, const QString& path);

// The cause alone, empty when none can be seen.
QString saveCause(const QString& path);
QString openCause(const QString& path);
