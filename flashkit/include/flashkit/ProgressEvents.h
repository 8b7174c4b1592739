// What a run through the plug-in tells the user, as events: phases that the host counts in bytes itself, the
// calls into the plug-in, and the plug-in's own messages, reported errors and progress indications (those of
// HostObserver), result lines, warnings and errors. The driver, the flash server and the observing host emit
// them; a console renders them (ProgressConsole: a terminal bar, plain lines or nothing but errors).
#pragma once

#include <cstdint>
#include <string>

#include "flashkit/ObservingHost.h"

namespace flashkit {

class ProgressEvents : public HostObserver {
  public:
    // Every text shown names `path` as `shownAs`: the plug-in names the configuration tree by the path it
    // reads it through, the user knows it by the one given.
    virtual void ShowPathAs(const std::string& path, const std::string& shownAs) = 0;

    // A phase counted in bytes by the host itself; phases nest.
    virtual void BeginPhase(const std::string& title, uint64_t totalBytes) = 0;
    virtual void AdvancePhase(uint64_t doneBytes) = 0;
    virtual void EndPhase() = 0;
    // The phase ends unfinished.
    virtual void StopPhase() = 0;
    // A call into the plug-in begins, or ends as `succeeded` says.
    virtual void BeginPluginCall() = 0;
    virtual void EndPluginCall(bool succeeded) = 0;

    // A result line (info, summary); something the user should know that does not stop the run; the failure
    // that ends the run.
    virtual void Line(const std::string& text) = 0;
    virtual void Warning(const std::string& text) = 0;
    virtual void Error(const std::string& text) = 0;

  protected:
    ~ProgressEvents() = default;
};

}  // namespace flashkit
