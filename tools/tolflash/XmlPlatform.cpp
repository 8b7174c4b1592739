#include "XmlPlatform.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace tolflash {

XmlPlatform::XmlPlatform() {
    xercesc::XMLPlatformUtils::Initialize();
}

XmlPlatform::~XmlPlatform() {
    xercesc::XMLPlatformUtils::Terminate();
}

}  // namespace tolflash
