// A socket descriptor, owned: closed when the object goes.
#pragma once

#include <utility>

namespace tolsim {

// Owns one descriptor, with -1 for none. Moving leaves the source at -1 and copying is ruled out,
// so two objects do not close the same number; Descriptor() lends it without giving up ownership.
class Socket {
  public:
    Socket() = default;
    explicit Socket(int descriptor) : m_descriptor(descriptor) {}
    ~Socket();
    Socket(Socket&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Descriptor() const { return m_descriptor; }
    bool IsOpen() const { return m_descriptor >= 0; }
    void Close();

  private:
    int m_descriptor = -1;
};

}  // namespace tolsim
