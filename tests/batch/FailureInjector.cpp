// SPDX-License-Identifier: GPL-3.0-or-later
#include "FailureInjector.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mutatesto::batch::test {
namespace {

// Rests in failing_from while nothing should fail: AllocationFails lets through whatever is
// smaller, which leaves only a request of the largest size_t itself.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

std::atomic<std::size_t> failing_from{kNever};  // the smallest allocation that fails
std::atomic<bool> failing_on_one_thread{false};
std::atomic<pthread_t> failing_thread{};

std::atomic<bool> starts_failing{false};
std::atomic<bool> starts_failing_elsewhere{false};  // else after the allowed ones
std::atomic<int> starts_allowed{0};
std::atomic<pthread_t> starting_thread{};

std::atomic<bool> folder_flushes_failing{false};

std::atomic<bool> watching{false};
// Not atomic: it is written before watching turns true, and fsync reads it only after seeing
// watching true.
std::chrono::milliseconds flush_delay{0};
std::mutex events_mutex;
std::vector<FolderFlushesWatched::Event> events;

void Note(FolderFlushesWatched::Kind kind, std::string text = {}) {
  if (!watching) return;
  const std::lock_guard<std::mutex> lock(events_mutex);
  events.push_back({kind, std::move(text)});
}

bool IsFolder(int descriptor) {
  struct stat status {};
  // A descriptor that fstat refuses counts as no folder, so fsync hands it on and the system
  // reports the error.
  return ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

bool AllocationFails(std::size_t bytes) {
  // The bound itself fails: with 4096 set, a request of 4095 bytes passes and one of 4096 does
  // not.
  if (bytes < failing_from.load(std::memory_order_relaxed)) return false;
  return !failing_on_one_thread || ::pthread_equal(failing_thread, ::pthread_self());
}

bool ThreadStartFails() {
  if (!starts_failing) return false;
  // In this mode starts_allowed is neither read nor counted down.
  if (starts_failing_elsewhere) return !::pthread_equal(starting_thread, ::pthread_self());
  // fetch_sub gives the value before the subtraction: with 2 allowed, successive starts see 2, 1
  // and 0, so the third is the first to fail.
  return starts_allowed.fetch_sub(1) <= 0;
}

bool FolderFlushFails(int descriptor) {
  struct stat status {};
  return folder_flushes_failing && ::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
}

void* Allocate(std::size_t bytes) {
  if (AllocationFails(bytes)) throw std::bad_alloc();
  // malloc(0) may return null, which would look like memory running out, so an empty request asks
  // for one byte.
  if (void* memory = std::malloc(bytes == 0 ? 1 : bytes)) return memory;
  throw std::bad_alloc();
}

}  // namespace

AllocationsFail::AllocationsFail(std::size_t bytes, bool this_thread_only) {
  failing_thread = ::pthread_self();
  failing_on_one_thread = this_thread_only;
  // Set last, since this is what arms the failure: the thread and the flag must already be in
  // place when a request reaches the bound.
  failing_from = bytes;
}

AllocationsFail::~AllocationsFail() { failing_from = kNever; }

ThreadStartsFail::ThreadStartsFail(Which which, int allowed) {
  starting_thread = ::pthread_self();
  starts_allowed = allowed;
  starts_failing_elsewhere = which == Which::OnOtherThreads;
  // Armed last, once the thread, the count and the mode that ThreadStartFails reads are set.
  starts_failing = true;
}

ThreadStartsFail::~ThreadStartsFail() { starts_failing = false; }

FolderFlushesFail::FolderFlushesFail() { folder_flushes_failing = true; }

FolderFlushesFail::~FolderFlushesFail() { folder_flushes_failing = false; }

FolderFlushesWatched::FolderFlushesWatched(std::chrono::milliseconds delay) {
  // Held because a Note that passed its check under an earlier watcher may still be appending.
  const std::lock_guard<std::mutex> lock(events_mutex);
  events.clear();
  flush_delay = delay;
  watching = true;
}

// The events stay in place until the next watcher clears them.
FolderFlushesWatched::~FolderFlushesWatched() { watching = false; }

void FolderFlushesWatched::Told(std::string line) { Note(Kind::Told, std::move(line)); }

std::vector<FolderFlushesWatched::Event> FolderFlushesWatched::Events() const {
  const std::lock_guard<std::mutex> lock(events_mutex);
  return events;
}

}  // namespace mutatesto::batch::test

// The whole family is replaced, so that whatever a sanitizer puts in their place never sees
// memory from the other half.
void* operator new(std::size_t bytes) { return mutatesto::batch::test::Allocate(bytes); }
void* operator new[](std::size_t bytes) { return mutatesto::batch::test::Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    // Goes through the same Allocate, so an injected failure reaches nothrow callers as a null
    // pointer.
    return mutatesto::batch::test::Allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& nothrow) noexcept {
  return operator new(bytes, nothrow);
}
// Allocate takes its memory from malloc, so each form of delete gives it back with free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

// std::thread starts its threads here; the system's own is the next one of that name.
extern "C" int pthread_create(pthread_t* __restrict thread,
                              const pthread_attr_t* __restrict attributes, void* (*start)(void*),
                              void* __restrict argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // Looked up once, on the first call. RTLD_NEXT skips the definition in this program; calling
  // pthread_create by name here would recurse without end.
  static const auto system_create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  // pthread_create hands its error back as the result, unlike fsync below, which returns -1 and
  // sets errno.
  if (mutatesto::batch::test::ThreadStartFails()) return EAGAIN;
  return system_create(thread, attributes, start, argument);
}

// The file layer flushes files and folders here; the system's own is the next one of that
// name.
extern "C" int fsync(int descriptor) {
  using Flush = int (*)(int);
  static const auto system_fsync = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, "fsync"));
  using namespace mutatesto::batch::test;
  // Tested before watching, so a flush made to fail is neither delayed nor noted.
  if (FolderFlushFails(descriptor)) {
    errno = EIO;
    return -1;
  }
  if (!watching || !IsFolder(descriptor)) return system_fsync(descriptor);
  // Noted before the sleep, so that what other threads note during the delay lands between
  // FlushBegan and FlushEnded.
  Note(FolderFlushesWatched::Kind::FlushBegan);
  std::this_thread::sleep_for(flush_delay);
  const int result = system_fsync(descriptor);
  // Noted whatever the result: FlushEnded says that the flush returned, not that it succeeded.
  Note(FolderFlushesWatched::Kind::FlushEnded);
  return result;
}

// Saves name their files here; the system's own is the next one of that name.
extern "C" int renameat(int old_folder, const char* old_name, int new_folder,
                        const char* new_name) noexcept {
  using Rename = int (*)(int, const char*, int, const char*);
  static const auto system_renameat = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
  const int result = system_renameat(old_folder, old_name, new_folder, new_name);
  // Only a rename that succeeded is noted, and only after it took place; the text is new_name as
  // the caller gave it, without the folder it is relative to.
  if (result == 0) {
    mutatesto::batch::test::Note(mutatesto::batch::test::FolderFlushesWatched::Kind::Renamed,
                                 new_name);
  }
  return result;
}
