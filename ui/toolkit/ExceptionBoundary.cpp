// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExceptionBoundary.h"

#include <new>

#include "Dialogs.h"
#include "Exceptions.h"

namespace mutatesto {

std::optional<std::string> FailureMessage(const std::exception_ptr& failure) {
  // Handlers are tried in order, so a derived class must stand before its base: below
  // std::exception, the std::bad_alloc handler would never run.
  try {
    // Throwing it again is how its type is found; `failure` must not be null.
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    return std::nullopt;
  } catch (const Exception& exception) {
    return exception.Message();
  } catch (const std::bad_alloc&) {
    return std::string("Out of memory");
  } catch (const std::exception& exception) {
    return std::string(exception.what());
  } catch (...) {
    return std::string("Unknown exception");
  }
}

void HandleException(const std::exception_ptr& failure) noexcept {
  try {
    // Only nullopt skips the box; an empty message still shows one.
    if (const std::optional<std::string> message = FailureMessage(failure)) ShowErrorBox(*message);
  } catch (...) {
    // Nothing is left to report it with.
  }
}

}  // namespace mutatesto
