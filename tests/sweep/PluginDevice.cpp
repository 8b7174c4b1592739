/*
 * Opens the plug-in as a shared library, has its factory make a device and turns the C string
 * answers into std::string, empty for success. The constructor does not report a failure itself:
 * it keeps the text in m_sFactory, and each operation checks for a missing device and answers
 * through NoDevice. The functions at the end wrap these operations as callables, so that a sweep
 * can run the same one on many devices.
 */
#include "PluginDevice.h"

#include <dlfcn.h>

#include <cstdlib>

namespace sweep {
namespace {

constexpr const char* kTargetName = "TV57 board";
constexpr const char* kOperations = "Erase | BlankCheck | Profile | ProfileAndCompare";

// A null answer and an empty one both become "", so callers test for success with empty() alone.
std::string Text(const char* answer) {
    return answer != nullptr ? answer : "";
}

// The factory of the plug-in that TOLVARIC_PLUGIN names, opened once per process; null with `error` set
// when it cannot be had.
decltype(&CreateFlashDevice2) Factory(std::string& error) {
    // The static initializer runs once, so a failed open is remembered as well: setting the
    // variable later in the process does not load the plug-in.
    static void* const library = [] {
        const char* path = std::getenv("TOLVARIC_PLUGIN");
        return path != nullptr ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    }();
    if (library == nullptr) {
        error = std::getenv("TOLVARIC_PLUGIN") == nullptr ? "TOLVARIC_PLUGIN names no plug-in" : dlerror();
        return nullptr;
    }
    auto create = reinterpret_cast<decltype(&CreateFlashDevice2)>(dlsym(library, "CreateFlashDevice2"));
    if (create == nullptr) {
        error = "the plug-in exports no CreateFlashDevice2";
    }
    return create;
}

}  // namespace

PluginDevice::PluginDevice(IFlashHost& host, const std::string& cpu) {
    // On success the factory's answer leaves m_sFactory empty and m_pDevice is filled through the
    // last argument.
    if (auto create = Factory(m_sFactory)) {
        m_sFactory = Text(create(kTargetName, cpu.c_str(), "", &host, &m_pDevice));
    }
}

PluginDevice::~PluginDevice() {
    if (m_pDevice != nullptr) {
        m_pDevice->Release();
    }
}

std::string PluginDevice::Connect() {
    if (m_pDevice == nullptr) {
        return NoDevice();
    }
    bool available = false;
    const char* operations = nullptr;
    const std::string answer = Text(m_pDevice->FlashAvailable(&available, &operations));
    if (!answer.empty()) {
        return answer;
    }
    // The operations text must match kOperations exactly, including order and spacing.
    if (!available || Text(operations) != kOperations) {
        return "FlashAvailable found no device (operations \"" + Text(operations) + "\")";
    }
    return "";
}

std::string PluginDevice::Load(const std::vector<ImageBlock>& blocks) {
    if (m_pDevice == nullptr) {
        return NoDevice();
    }
    for (const ImageBlock& block : blocks) {
        const std::string answer = Text(m_pDevice->WriteData(block.vBytes.data(), block.uiAddress,
                                                             static_cast<uint32_t>(block.vBytes.size()), 0));
        if (!answer.empty()) {
            // The answer to the event is dropped here so that the text of the failed write is the
            // one returned. If the second of three blocks fails, the third is not written.
            m_pDevice->NotifyEvent(kLoadFinishedEvent);
            return answer;
        }
    }
    return Text(m_pDevice->NotifyEvent(kLoadFinishedEvent));
}

std::string PluginDevice::Perform(const std::string& operation) {
    if (m_pDevice == nullptr) {
        return NoDevice();
    }
    return Text(m_pDevice->PerformOperation(operation.c_str()));
}

std::string PluginDevice::NoDevice() const {
    return "the plug-in made no device: " + m_sFactory;
}

Operation Named(const std::string& name) {
    // The name is captured by value, since the callable may outlive the caller's string.
    return [name](PluginDevice& device) { return device.Perform(name); };
}

Operation Availability() {
    return [](PluginDevice& device) { return device.Connect(); };
}

Operation LoadOf(std::vector<ImageBlock> blocks) {
    return [blocks = std::move(blocks)](PluginDevice& device) { return device.Load(blocks); };
}

}  // namespace sweep
