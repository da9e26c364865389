#pragma once
// A file descriptor the caller owns: closed when its owner goes, so no
// return path or exception leaves it open. Move-only. Plain C++ (no Qt).
#include <cstdint>

namespace korvane::platform {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    bool ok() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the held descriptor (if any) and holds `fd` instead.
    void reset(int fd = -1);

private:
    int m_fd;
};

// The length in bytes of the file open at `fd` (its position unchanged);
// -1 when the system does not say.
int64_t lengthOfOpenFile(int fd);

}  // namespace korvane::platform
