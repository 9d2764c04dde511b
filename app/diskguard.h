#pragma once
// Keeps the program from silently overwriting a project that another
// program (vemo-cli, a second Vemo) changed on disk: it remembers each open
// project's file as it was read or last saved, watches it, offers to reload
// it when it changes, and asks before saving over a changed one
// (重新载入 / 覆盖 / 取消). Saving holds the same advisory lock vemo-cli holds.

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "model/projectfile.h"

class CVemoDoc;


class DiskGuard : public QObject {
    Q_OBJECT
public:
    explicit DiskGuard(QObject* parent = nullptr);

    void setDialogOwner(QWidget* owner);
    // The project's file as it is now is the one the project knows (after
    // a load or a save).
    void track(const CVemoDoc* doc, const QString& path);
    void forget(const CVemoDoc* doc);
    // Whether the file differs from the one the project knows.
    bool changedOnDisk(const CVemoDoc* doc) const;

    enum class Outcome { Saved, Failed, Reload, Cancelled };
    // Saves the project to path holding the project's lock. askIfChanged:
    // a file changed on disk since it was read is not replaced without
    // asking (Reload and Cancelled save nothing). *result tells a failure.
    Outcome save(CVemoDoc& doc, const QString& path, bool askIfChanged, SaveResult* result);

    // How long the program waits for vemo-cli to finish with a project
    // before saying so: short, the window waits with it.
    static constexpr int kLockWaitMs = 2000;

Q_SIGNALS:
    // The file changed on disk while open, and the user chose to read it again.
    void reloadRequested(CVemoDoc* doc);

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0, modifiedNs = 0, inode = 0, device = 0;
        bool operator==(const Stamp& o) const
        {
            return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && inode == o.inode
                && device == o.device;
        }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };
    struct Tracked {
        const CVemoDoc* doc;
        QString path;
        Stamp known;      // as read or saved
        Stamp declined;   // a change the user chose not to reload; not offered again
    };
    static Stamp stampOf(const QString& path);
    Tracked* find(const CVemoDoc* doc);
    void watch(const QString& path);
    void checkAll();

    std::vector<Tracked> m_tracked;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;   // a writer's burst of events is looked at once
    QPointer<QWidget> m_owner;
    bool m_asking = false;
};

namespace diskText {
inline const char* const kChangedWhileOpen = "项目文件 \"%1\" 已被其他程序修改。\n是否重新载入？";
inline const char* const kUnsavedLost = "\n本窗口中未保存的更改将会丢失。";
inline const char* const kChangedBeforeSave =
    "项目文件 \"%1\" 在读入之后已被其他程序修改。\n重新载入：放弃本窗口的更改，读入磁盘上的文件；\n"
    "覆盖：用本窗口的项目替换磁盘上的文件。";
inline const char* const kReload = "重新载入";
inline const char* const kOverwrite = "覆盖";
inline const char* const kCancel = "取消";
} // namespace diskText
