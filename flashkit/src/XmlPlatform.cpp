#include "flashkit/XmlPlatform.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace flashkit {

XmlPlatform::XmlPlatform() {
    xercesc::XMLPlatformUtils::Initialize();
}

XmlPlatform::~XmlPlatform() {
    xercesc::XMLPlatformUtils::Terminate();
}

}  // namespace flashkit
