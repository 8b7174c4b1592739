// Identification of the connected target, as the configuration load runs it: byte order and core type, then
// the device description file chosen by the device identifier.
#pragma once

#include <cstdint>

class FlashTolvaric;
class XMLConfigReader;

// The device identifier from the raw word at 0xFFFFFFF0: with bit 15 or 16 set, the word without bits 3 to 7;
// otherwise bits 17 to 30.
uint32_t DeviceIdentifierFromWord(uint32_t raw);

// Sets m_bBigEndian (from register 528 on the R4 core) and m_sCoreType.
void IdentifyCoreType(FlashTolvaric& device);

// Reads the device identifier and stores the matching device description file (or "") in m_sConfigFile.
// `reader` must hold the parsed veloBurnConfig.xml.
void ChooseDeviceFile(FlashTolvaric& device, XMLConfigReader& reader);
