/*
 * Starts Xerces-C from a static local's initialiser, so concurrent first callers wait for one run.
 */
#include "config/InitializeXerces.h"

#include <xercesc/util/PlatformUtils.hpp>

void InitializeXerces() {
    static const bool initialized = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return true;
    }();
    static_cast<void>(initialized);
}
