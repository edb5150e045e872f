// The error number a call raised, for tests that expect a Fault.
#pragma once

#include "common/fault.h"

#include <optional>

namespace tabulon::support {

// The number of the Fault `f` raised, or nothing when it returned normally.
// Any other exception passes through.
template <class F>
std::optional<int> FaultOf(F&& f) {
  try {
    f();
  } catch (const common::Fault& fault) {
    return fault.number();
  }
  return std::nullopt;
}

}  // namespace tabulon::support
