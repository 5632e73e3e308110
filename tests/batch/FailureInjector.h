// SPDX-License-Identifier: GPL-3.0-or-later
// Memory and threads that run out, and folder flushes that fail, when a test says so: this
// test program's own operator new, pthread_create and fsync, which fail as the system's
// would (std::bad_alloc, EAGAIN, EIO) while an object below is alive, and otherwise do what
// the library's do.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace mutatesto::batch::test {

// While alive, every allocation through operator new of at least `bytes` bytes throws
// std::bad_alloc: on any thread, or, with `this_thread_only`, only on the thread that made
// this object. One at a time.
class AllocationsFail final {
 public:
  explicit AllocationsFail(std::size_t bytes, bool this_thread_only = false);
  ~AllocationsFail();
  AllocationsFail(const AllocationsFail&) = delete;
  AllocationsFail& operator=(const AllocationsFail&) = delete;
};

// While alive, starting a thread fails with EAGAIN, as when the system has no more to give
// (std::thread throws std::system_error): every start after the first `allowed`, or, with
// OnOtherThreads, every start that another thread than the one that made this object
// makes. One at a time.
class ThreadStartsFail final {
 public:
  enum class Which { AfterTheFirst, OnOtherThreads };
  ThreadStartsFail(Which which, int allowed = 0);
  ~ThreadStartsFail();
  ThreadStartsFail(const ThreadStartsFail&) = delete;
  ThreadStartsFail& operator=(const ThreadStartsFail&) = delete;
};

// While alive, every fsync of a folder fails with EIO, as on a disk that fails; files are
// flushed as ever. One at a time.
class FolderFlushesFail final {
 public:
  FolderFlushesFail();
  ~FolderFlushesFail();
  FolderFlushesFail(const FolderFlushesFail&) = delete;
  FolderFlushesFail& operator=(const FolderFlushesFail&) = delete;
};

// While alive, every fsync of a folder takes `delay` longer, and the renames and folder
// flushes of this process, with the lines a test tells (Told), are kept in order of time.
// One at a time.
class FolderFlushesWatched final {
 public:
  enum class Kind { Renamed, FlushBegan, FlushEnded, Told };
  struct Event {
    Kind kind;
    std::string text;  // the new name of a rename, a line told
  };
  explicit FolderFlushesWatched(std::chrono::milliseconds delay);
  ~FolderFlushesWatched();
  FolderFlushesWatched(const FolderFlushesWatched&) = delete;
  FolderFlushesWatched& operator=(const FolderFlushesWatched&) = delete;

  static void Told(std::string line);
  [[nodiscard]] std::vector<Event> Events() const;
};

}  // namespace mutatesto::batch::test
