// A full disk for tests: while a FileSizeLimit lives, no file of the process
// may grow past `bytes`, so a write beyond fails as on a full disk (for root
// too). SIGXFSZ is ignored meanwhile, so that the write returns its error
// instead of ending the process.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace tabulon::support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (set_) setrlimit(RLIMIT_FSIZE, &old_);
    if (previous_ != SIG_ERR) std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit holds (a test asserts it before relying on it).
  bool set() const { return set_; }

 private:
  rlimit old_{};
  void (*previous_)(int) = SIG_ERR;
  bool set_ = false;
};

}  // namespace tabulon::support
