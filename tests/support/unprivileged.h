#pragma once

#include <stdexcept>
#include <unistd.h>

// While it lives, a test running as root acts as an ordinary user (nobody),
// so that file permissions apply to it; otherwise it does nothing.
class Unprivileged
{
public:
    Unprivileged()
    {
        if (::geteuid() == 0 && ::seteuid(kNobody) != 0)
            throw std::runtime_error("seteuid failed");
        m_dropped = ::getuid() == 0;
    }
    ~Unprivileged()
    {
        if (m_dropped && ::seteuid(0) != 0)
            std::terminate();
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool m_dropped = false;
};
