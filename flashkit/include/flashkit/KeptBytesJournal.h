// --keep-unwritten on disk: the bytes a load keeps are written to a file (KeptBytesRecord.h), whole and
// synced, before the load erases anything, and the file is removed once the load has programmed them back. A
// run cut short in between (a power cut, a kill) leaves the file, and the next run of the same load on the
// same target programs the kept bytes from it, since the flash no longer holds them. A cut before the file is
// on disk loses nothing (nothing was erased yet). What remains at risk: a file that the disk itself loses or
// damages cannot be restored from; it is found only through the same state file or server address; a run of
// another load with --keep-unwritten in between is refused rather than let overwrite the file, but one
// without it (only warned of the file) may change the sector before the kept bytes go back.
#pragma once

#include <string>
#include <vector>

#include "flashkit/DeviceDescription.h"
#include "flashkit/LoadPlan.h"
#include "flashkit/ProgressEvents.h"
#include "image/Image.h"
#include "tolvaric/IFlashHost.h"

namespace flashkit {

class KeptBytesJournal {
  public:
    // The record at `path` for loads of the image named `image` on the target named `target`.
    KeptBytesJournal(std::string path, std::string target, std::string image, ProgressEvents& events);

    // The kept bytes of the load of `plan`: those that a run of the same load which did not finish left in
    // the record, else those read through `host` now (ReadUnwrittenBytes), recorded before this returns.
    // Throws an input error naming the file for a record that cannot be read, is damaged, or belongs to
    // another target or another load.
    std::vector<image::ImageBlock> KeptBytes(IFlashHost& host, const LoadPlan& plan,
                                             const DeviceDescription& device);
    // The record goes: the load has programmed (and verified, as its setting says) what it kept, or the flash
    // it was kept from is gone (--fresh). One that cannot be removed is warned of.
    void Forget();
    // For a load that keeps nothing: a warning when a record waits.
    void WarnIfWaiting() const;

  private:
    // The record a run left, checked to be this load's; false when there is none.
    bool Restore(uint64_t digest, std::vector<image::ImageBlock>& kept);
    void Record(uint64_t digest, const std::vector<image::ImageBlock>& kept);

    std::string m_sPath;
    std::string m_sTarget;
    std::string m_sImage;
    ProgressEvents& m_events;
};

}  // namespace flashkit
