#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lamelo {

// Random-access bytes of one PSD file. Reads past the end or failing reads
// return false; the decoder never trusts the file to stay as it was.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    virtual bool read(uint64_t offset, void* dst, size_t length) const = 0;
};

// Streamed reads with pread: a file truncated by someone else while open makes
// reads fail instead of faulting as a memory mapping would.
class FileSource final : public Source {
public:
    // Returns the status of opening (0, or cannot-open / out-of-memory).
    static int open(const char* path, std::unique_ptr<Source>& out);
    ~FileSource() override;
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* dst, size_t length) const override;

private:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    uint64_t size_;
};

// Bytes already in memory (the fuzzer's input); not copied, must outlive us.
class MemorySource final : public Source {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* dst, size_t length) const override;

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace lamelo
