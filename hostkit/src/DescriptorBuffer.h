// A stream buffer that writes straight to a file descriptor it owns: the output that ReplacingFile writes in
// place, a FIFO or a device, opened so that the open itself cannot wait for a reader.
#pragma once

#include <streambuf>

namespace hostkit {

class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int descriptor) : m_descriptor(descriptor) {}
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // Closes the descriptor; false when it or a write before it failed.
    bool Close();

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

  private:
    int m_descriptor;
    bool m_bFailed = false;
};

}  // namespace hostkit
