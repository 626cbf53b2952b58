// Owners of a file descriptor and of a memory mapping: each releases what it holds once, in its
// destructor, so that no path out of a function has to.
#pragma once

#include <cstddef>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

// One open file descriptor (-1 for none). Movable, not copyable.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : fd(descriptor)
    {
    }
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd(std::exchange(other.fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.fd, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    // Closes the descriptor held (if any) and holds `descriptor` instead.
    void Reset(int descriptor = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = descriptor;
    }

private:
    int fd = -1;
};

// The pages of one mmap call (none: address null). Movable, not copyable.
class MemoryMapping
{
public:
    MemoryMapping() = default;
    // Takes over `bytes` bytes at `address`, which come from one mmap of exactly that size;
    // MAP_FAILED or null holds nothing.
    MemoryMapping(void* address, size_t bytes)
    {
        if (address != MAP_FAILED && address != nullptr)
        {
            data = static_cast<unsigned char*>(address);
            size = bytes;
        }
    }
    ~MemoryMapping() { Reset(); }
    MemoryMapping(MemoryMapping&& other) noexcept
        : data(std::exchange(other.data, nullptr)),
          size(std::exchange(other.size, 0))
    {
    }
    MemoryMapping& operator=(MemoryMapping&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            data = std::exchange(other.data, nullptr);
            size = std::exchange(other.size, 0);
        }
        return *this;
    }
    MemoryMapping(const MemoryMapping&) = delete;
    MemoryMapping& operator=(const MemoryMapping&) = delete;

    unsigned char* Data() const { return data; }
    size_t Size() const { return size; }
    bool Valid() const { return data != nullptr; }
    void Reset()
    {
        if (data != nullptr)
            munmap(data, size);
        data = nullptr;
        size = 0;
    }

private:
    unsigned char* data = nullptr;
    size_t size = 0;
};
