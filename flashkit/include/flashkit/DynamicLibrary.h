// A shared library opened at run time: dlopen/dlsym here, LoadLibrary/GetProcAddress on Windows. The one
// place that knows the platform's loader.
#pragma once

#include <string>

namespace flashkit {

class DynamicLibrary {
  public:
    // Throws an input error naming the file and the loader's reason when it cannot be loaded.
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported function; throws an input error when the library has none of that name.
    void* Symbol(const std::string& name) const;

  private:
    std::string m_sPath;
    void* m_pHandle = nullptr;
};

}  // namespace flashkit
