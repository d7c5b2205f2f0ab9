/*
 * Keeps the single DB_Dll in a function-local static slot, created on the first SharedSource call
 * and replaced by the test reset.
 */
#include "data/shared_source.h"

#include <memory>

namespace vz {
namespace {

std::unique_ptr<DB_Dll>& Slot() {
  static std::unique_ptr<DB_Dll> instance;
  return instance;
}

}  // namespace

DB_Dll& SharedSource() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<DB_Dll>();
  return *slot;
}

void ResetSharedSourceForTests() {
  auto& slot = Slot();
  slot.reset();
  slot = std::make_unique<DB_Dll>();
}

}  // namespace vz
