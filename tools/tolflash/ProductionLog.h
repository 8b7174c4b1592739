// The production log: a JSON Lines file to which every board's operation appends one line. Each line goes
// to the file in one write to its end and is synced before the call returns, so that a crash or a power cut
// leaves every line written so far whole and no half line.
#pragma once

#include <string>

namespace tolflash {

class ProductionLog {
  public:
    // Opens (or makes) the file for appending; throws an input error naming it when it cannot.
    explicit ProductionLog(const std::string& path);
    ~ProductionLog();
    ProductionLog(const ProductionLog&) = delete;
    ProductionLog& operator=(const ProductionLog&) = delete;

    // Appends `line` (a JSON text without line breaks) and its line break; throws an input error when the
    // file cannot take it.
    void Append(const std::string& line);

  private:
    std::string m_sPath;
    int m_descriptor = -1;
};

}  // namespace tolflash
