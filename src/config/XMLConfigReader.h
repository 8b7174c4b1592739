#pragma once

// Placeholder until the configuration reader lands.
class XMLConfigReader {};
