#include "platform/single_instance.h"

#include <QFile>
#include <QLockFile>

#include "platform/folders.h"
#include "platform/paths.h"

namespace {

std::unique_ptr<QLockFile> takeLock(const std::string& path) {
  auto lock = std::make_unique<QLockFile>(QFile::decodeName(QByteArray::fromStdString(path)));
  // A held lock never ages into a stale one: only a dead owner makes it stale.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::string& productName, const std::string& folder)
    : base_(PathJoin(folder.empty() ? UserRuntimeFolder() : folder, productName)) {}

SingleInstanceGuard::~SingleInstanceGuard() = default;

std::string SingleInstanceGuard::CriticalSectionPath() const {
  return base_ + ".CriticalSection";
}

std::string SingleInstanceGuard::DefaultPath() const {
  return base_ + ".Default";
}

bool SingleInstanceGuard::Acquire() {
  if (held_) return true;
  if (!takeLock(CriticalSectionPath())) return false;  // released again when it goes out of scope
  held_ = takeLock(DefaultPath());
  return held_ != nullptr;
}
