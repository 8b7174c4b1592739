// An exclusive lock on a state file for the whole run, so that two runs never work on the same simulated
// flash at once (one of them would lose its load). It is held on "<state file>.lock" beside the state file,
// which itself is replaced on every save.
#pragma once

#include <functional>
#include <string>

namespace tolflash {

class StateLock {
  public:
    // Takes the lock, making the state file's directory when needed. Another run holding it: an input error
    // naming the file, or, with `wait`, `onWait` is called once and the lock is waited for (an interruption
    // ends the wait with exit code 130).
    StateLock(const std::string& stateFile, bool wait, const std::function<void()>& onWait);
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

}  // namespace tolflash
