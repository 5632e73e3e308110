// SPDX-License-Identifier: GPL-3.0-or-later
// Where failures end: every exception that leaves a handler reaches the default error box.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace mutatesto {

// The message the error box shows for a failure, or nothing for EAbort, which is silent:
// an Exception gives its message, std::bad_alloc "Out of memory", any other
// std::exception its what().
[[nodiscard]] std::optional<std::string> FailureMessage(const std::exception_ptr& failure);

// Shows the default error box for the failure (nothing for EAbort). Never throws: a
// failure while showing the box is dropped.
void HandleException(const std::exception_ptr& failure) noexcept;

// Runs an event handler; whatever it throws goes to HandleException, so that no exception
// unwinds through the toolkit's own code. Call every handler of the program through this.
template <typename Handler>
void CallHandler(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    HandleException(std::current_exception());
  }
}

}  // namespace mutatesto
