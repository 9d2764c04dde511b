#include "model/atomicfile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's umask without changing it (umask() would, for a moment,
// for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 022;
}

// A link is written through, as an editor would: the file it names is replaced.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

} // namespace

AtomicFile::AtomicFile(const QString& path) : m_target(resolvedTarget(path)) {}

AtomicFile::~AtomicFile() { discard(); }

QString AtomicFile::temporaryPrefix(const QString& target)
{
    return QFileInfo(target).fileName() + QStringLiteral(".vemo-part-");
}

int AtomicFile::removeStale(const QString& target)
{
    const QFileInfo info(resolvedTarget(target));
    const QDir dir = info.absoluteDir();
    int removed = 0;
    const QStringList names =
        dir.entryList({temporaryPrefix(info.filePath()) + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // A live writer holds its lock until it renames or removes the file.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || !(mode & WriteOnly) || (mode & (Append | ExistingOnly))) {
        setErrorString(QStringLiteral("an atomic file opens once, for writing anew"));
        return false;
    }
    removeStale(m_target);
    QByteArray pattern = QFile::encodeName(QFileInfo(m_target).absolutePath() + QLatin1Char('/')
                                           + temporaryPrefix(m_target) + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_temporary = QFile::decodeName(pattern);
    ::flock(fd, LOCK_EX);
    // The new file gets the old one's permissions, or what a new file would.
    struct stat old {};
    const mode_t perms = ::stat(QFile::encodeName(m_target).constData(), &old) == 0 ? (old.st_mode & 07777)
                                                                                  : (0666 & ~currentUmask());
    ::fchmod(fd, perms);
    if (!QFile::open(fd, mode, AutoCloseHandle)) {
        ::close(fd);
        discard();
        return false;
    }
    m_cancelled = false;
    return true;
}

bool AtomicFile::commit()
{
    if (!isOpen() || m_temporary.isEmpty())
        return false;
    // A failure to write out the last buffered bytes must fail the commit
    // (else a small file on a full disk would be renamed into place empty).
    const bool written = !m_cancelled && flush() && error() == NoError && ::fsync(handle()) == 0;
    if (!written) {
        discard();
        return false;
    }
    const QByteArray from = QFile::encodeName(m_temporary), to = QFile::encodeName(m_target);
    if (::rename(from.constData(), to.constData()) != 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        discard();
        return false;
    }
    m_temporary.clear();
    close();
    return true;
}

void AtomicFile::discard()
{
    if (isOpen())
        close();
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(m_temporary).constData());
    m_temporary.clear();
}

bool writeAtomically(const QString& path, const std::function<bool(QIODevice*)>& write)
{
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!write(&file)) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}
