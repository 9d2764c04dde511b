#pragma once
// An advisory lock on a project file for the time one writer reads it and
// saves it back, so that two writers never both work from the same old
// state and one of them silently loses the other's change.
//
// The lock is an flock on a hidden file beside the project
// (".NAME.vemo-lock"), because saving replaces the project's own file (and
// so its inode) by renaming. Every writer that honours it (vemo-cli, the
// program while saving) waits for it; nothing else is kept out.

#include <QString>

class ProjectLock {
public:
    ProjectLock() = default;
    ~ProjectLock() { release(); }
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

    // Waits up to timeoutMs for the lock. False when another writer kept it
    // that long. A folder where no lock file can be made (read-only) grants
    // the lock: nothing can be saved there anyway.
    bool acquire(const QString& projectPath, int timeoutMs);
    void release();
    bool held() const { return m_fd >= 0; }

    static QString lockPathFor(const QString& projectPath);

    // How long writers wait for each other before giving up.
    static constexpr int kWaitMs = 5000;

private:
    int m_fd = -1;
    QString m_path;
};

namespace lockText {
inline const char* const kBusy = "项目文件正被另一个程序修改，请稍后再试！";
}
