// The one way an entry point keeps an exception from reaching the host (the rule is stated in
// plugin/host_interface.h): the entry's work runs inside, and an exception becomes its failure.
#pragma once

// Runs `work` and returns its result; when it throws, whatever it throws, `failure` instead. The
// work's own objects are destroyed on the way out, so a half-written file is removed as usual.
template <typename TResult, typename TWork>
TResult CatchExceptions(TResult failure, TWork&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return failure;
  }
}

// Runs `work`, which has no result; when it throws, the call simply ends.
template <typename TWork>
void CatchExceptions(TWork&& work) noexcept {
  try {
    work();
  } catch (...) {
  }
}
