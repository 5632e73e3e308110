// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the message of the exception an action throws, naming any other outcome.
#pragma once

#include <exception>
#include <string>

namespace mutatesto {

// The message of the exception of kind E that action throws, or a text that says what
// happened instead, so that a comparison with the expected message shows it.
template <typename E, typename Action>
[[nodiscard]] std::string ThrownMessage(Action&& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("<other exception: ") + e.what() + ">";
  }
  return "<nothing thrown>";
}

}  // namespace mutatesto
