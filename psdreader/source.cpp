/*
 * Opens regular files for the pread-based source and implements both sources' bounded reads: a
 * range outside the recorded size returns false before any copy, and file reads loop until the
 * whole length arrives.
 */
#include "psdreader/source.h"

#include "psdreader/status.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lamelo {

int FileSource::open(const char* path, std::unique_ptr<Source>& out)
{
    if (!path || !*path)
        return LAMELO_ERR_CANNOT_OPEN;
    // O_NONBLOCK so that a FIFO given as path cannot block us; only regular
    // files are accepted below.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return LAMELO_ERR_CANNOT_OPEN;
    struct stat st;
    // A negative size is refused so the cast to uint64_t below cannot wrap.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return LAMELO_ERR_CANNOT_OPEN;
    }
    // On success the descriptor belongs to the FileSource, whose destructor closes it; each
    // failure path closes it here instead.
    out.reset(new (std::nothrow) FileSource(fd, static_cast<uint64_t>(st.st_size)));
    if (!out) {
        ::close(fd);
        return LAMELO_ERR_OUT_OF_MEMORY;
    }
    return LAMELO_OK;
}

FileSource::~FileSource()
{
    ::close(fd_);
}

bool FileSource::read(uint64_t offset, void* dst, size_t length) const
{
    // Comparing against size_ - offset avoids overflow in offset + length.
    if (offset > size_ || length > size_ - offset)
        return false;
    auto* p = static_cast<uint8_t*>(dst);
    while (length > 0) {
        ssize_t n = ::pread(fd_, p, length, static_cast<off_t>(offset));
        // A signal interruption retries; a zero return means the file is now shorter than at open,
        // which fails the read.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool MemorySource::read(uint64_t offset, void* dst, size_t length) const
{
    if (offset > size_ || length > size_ - offset)
        return false;
    if (length)
        std::memcpy(dst, data_ + offset, length);
    return true;
}

} // namespace lamelo
