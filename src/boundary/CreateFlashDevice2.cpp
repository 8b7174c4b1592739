#include <string>

#include "boundary/DefaultConverter.h"
#include "boundary/ExceptionSafeFlashDevice.h"
#include "boundary/FlashTolvaric.h"
#include "config/InitializeXerces.h"

namespace {

using TolvaricFlashDevice =
    ExceptionSafeFlashDevice<Detail::DefaultConverter<unsigned int>, FlashTolvaric, unsigned char>;

// Error text of the factory, shared by all factory calls of the process.
std::string& FactoryError() {
    // Being static, the text outlives the call; the next failing factory call overwrites it.
    static std::string text;
    return text;
}

}  // namespace

extern "C" TOLVARIC_FLASH_API const char* CreateFlashDevice2(const char* targetName, const char* cpuIsaName,
                                                             const char* reservedText, IFlashHost* host,
                                                             IFlashDevice2** device) {
    return GuardedCall(FactoryError(), [&] {
        InitializeXerces();
        IFlashDevice2* created = new TolvaricFlashDevice(host, targetName, cpuIsaName, reservedText);
        *device = created;
    });
}
