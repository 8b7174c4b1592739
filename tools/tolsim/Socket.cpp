/*
 * Closes a descriptor once: Close marks it as -1, so later calls do nothing.
 */
#include "Socket.h"

#include <unistd.h>

namespace tolsim {

Socket::~Socket() {
    Close();
}

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this test, assigning a socket to itself would close its descriptor.
    if (this != &other) {
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void Socket::Close() {
    if (m_descriptor >= 0) {
        close(m_descriptor);
        m_descriptor = -1;
    }
}

}  // namespace tolsim
