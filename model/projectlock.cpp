#include "model/projectlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString ProjectLock::lockPathFor(const QString& projectPath)
{
    const QFileInfo info(projectPath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".vemo-lock");
}

bool ProjectLock::acquire(const QString& projectPath, int timeoutMs)
{
    release();
    const QString path = lockPathFor(projectPath);
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return errno == EACCES || errno == EROFS || errno == ENOENT;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us may have removed the file as it let go;
            // a lock on a file no longer at the path keeps nobody out.
            struct stat held {}, now {};
            if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 && held.st_ino == now.st_ino
                && held.st_dev == now.st_dev) {
                m_fd = fd;
                m_path = path;
                return true;
            }
            ::close(fd);
            continue;
        }
        ::close(fd);
        if (waited.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

void ProjectLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no one can lock the old file after us.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
