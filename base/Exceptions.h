// SPDX-License-Identifier: GPL-3.0-or-later
// The failure kinds of the program: every failure is one of these exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace mutatesto {

// Base of all failures; carries the message shown in the error box.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  [[nodiscard]] std::string Message() const { return what(); }
};

// Silent failure: ends a handler without any message.
class EAbort : public Exception {
 public:
  EAbort() : Exception("") {}
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class EFOpenError : public EStreamError {
 public:
  explicit EFOpenError(const std::string& path);  // "Cannot open file %s"
};

class EFCreateError : public EStreamError {
 public:
  explicit EFCreateError(const std::string& path);  // "Cannot create file %s"
};

class EFilerError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EWriteError : public EFilerError {
 public:
  EWriteError();  // "Stream write error"
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// The message of EInvalidOperation when a text is too long for the memo.
inline constexpr char kTextExceedsMemoCapacity[] = "Text exceeds memo capacity";

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory();  // "Out of memory"
};

}  // namespace mutatesto
