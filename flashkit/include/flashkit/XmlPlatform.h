// The XML library's process-wide initialisation, which the host process owes the plug-in.
#pragma once

namespace flashkit {

class XmlPlatform {
  public:
    XmlPlatform();
    ~XmlPlatform();
    XmlPlatform(const XmlPlatform&) = delete;
    XmlPlatform& operator=(const XmlPlatform&) = delete;
};

}  // namespace flashkit
