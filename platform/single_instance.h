#pragma once
// One running instance per user: two lock files in the user's runtime folder named after the
// product with ".CriticalSection" and ".Default", each locked with an advisory lock (flock). The
// first is taken and released at once (a second start racing with the first sees it), the second is
// held while the program runs. The system releases the locks of a process that ends, so a file left
// by a crashed instance (empty, or naming a dead process) never blocks a start. A lock path that
// cannot be used (a folder, a link or a device in its place, a folder without rights) is no running
// instance: the refusal then says which path is in the way instead of "running".

#include <string>

class SingleInstanceGuard {
 public:
  explicit SingleInstanceGuard(const std::string& productName, const std::string& folder = std::string());
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // True when this is the only instance; the guard then holds the lock until it is destroyed.
  // False when another running instance holds either lock, or when a lock file cannot be used
  // (then Problem() tells why).
  bool Acquire();
  bool Held() const { return held_ >= 0; }
  // Why the last Acquire failed other than by another instance, naming the path; empty otherwise.
  const std::string& Problem() const { return problem_; }

  std::string CriticalSectionPath() const;
  std::string DefaultPath() const;

 private:
  std::string base_;
  int held_ = -1;  // the locked ".Default" file while held
  std::string problem_;
};
