#include "flashkit/DynamicLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "toolkit/ToolError.h"

namespace flashkit {

using toolkit::InputError;

namespace {

#if defined(_WIN32)
void* OpenLibrary(const std::string& path) {
    return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}
void* FindSymbol(void* handle, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
}
void CloseLibrary(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
}
std::string LoaderError() {
    return "error " + std::to_string(GetLastError());
}
#else
void* OpenLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* FindSymbol(void* handle, const std::string& name) {
    return dlsym(handle, name.c_str());
}
void CloseLibrary(void* handle) {
    dlclose(handle);
}
std::string LoaderError() {
    const char* text = dlerror();
    return text != nullptr ? text : "unknown reason";
}
#endif

}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& path) : m_sPath(path), m_pHandle(OpenLibrary(path)) {
    if (m_pHandle == nullptr) {
        throw InputError(path + ": cannot load the plug-in (" + LoaderError() + ")");
    }
}

DynamicLibrary::~DynamicLibrary() {
    CloseLibrary(m_pHandle);
}

void* DynamicLibrary::Symbol(const std::string& name) const {
    void* address = FindSymbol(m_pHandle, name);
    if (address == nullptr) {
        throw InputError(m_sPath + ": the plug-in exports no " + name);
    }
    return address;
}

}  // namespace flashkit
