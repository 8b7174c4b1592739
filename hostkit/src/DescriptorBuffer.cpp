#include "DescriptorBuffer.h"

#include <cerrno>
#include <cstddef>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace hostkit {
namespace {

#if defined(_WIN32)
long WriteSome(int descriptor, const char* bytes, size_t count) {
    return _write(descriptor, bytes, static_cast<unsigned>(count));
}
int CloseDescriptor(int descriptor) {
    return _close(descriptor);
}
#else
long WriteSome(int descriptor, const char* bytes, size_t count) {
    return static_cast<long>(write(descriptor, bytes, count));
}
int CloseDescriptor(int descriptor) {
    return close(descriptor);
}
#endif

}  // namespace

DescriptorBuffer::~DescriptorBuffer() {
    Close();
}

bool DescriptorBuffer::Close() {
    if (m_descriptor >= 0) {
        m_bFailed = CloseDescriptor(m_descriptor) != 0 || m_bFailed;
        m_descriptor = -1;
    }
    return !m_bFailed;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

// Every byte is written before the call returns, however many steps the descriptor takes them in.
std::streamsize DescriptorBuffer::xsputn(const char* bytes, std::streamsize count) {
    std::streamsize written = 0;
    while (written < count && !m_bFailed && m_descriptor >= 0) {
        const long step = WriteSome(m_descriptor, bytes + written, static_cast<size_t>(count - written));
        if (step > 0) {
            written += step;
        } else if (step == 0 || errno != EINTR) {
            m_bFailed = true;
        }
    }
    return written;
}

}  // namespace hostkit
