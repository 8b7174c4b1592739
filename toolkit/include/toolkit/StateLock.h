// An exclusive lock on a state file for the whole run, so that two runs never work on the same simulated
// flash at once (one of them would lose its load). It is held on "<state file>.lock" beside the state file,
// which itself is replaced on every save. The lock file records who holds it ("tolsim 1234": the program and
// its process id), so that a run that finds the lock taken can name the holder.
#pragma once

#include <functional>
#include <string>

namespace toolkit {

class StateLock {
  public:
    // Takes the lock for `holder` (the program's name), making the state file's directory when needed.
    // Another run holding it: an input error naming the file and that run, or, with `wait`, `onWait` is
    // called once with that run's description ("tolsim (process 1234)") and the lock is waited for (an
    // interruption ends the wait with exit code 130).
    StateLock(const std::string& stateFile, const std::string& holder, bool wait,
              const std::function<void(const std::string& otherRun)>& onWait);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

  private:
#if defined(_WIN32)
    void* m_handle = nullptr;
#else
    int m_descriptor = -1;
#endif
};

}  // namespace toolkit
