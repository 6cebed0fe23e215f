#include "output/cleanup_on_signal.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>

#include "platform/file_io.h"
#else
#include <unistd.h>
#endif

namespace tavrix::cleanup_on_signal {
namespace {

// One input has at most a raster, a header, a .prj and a spool of its text under temporary
// names at once; joined tiles add the store of their cells and, two tiles at a time, each
// tile's raster and spool, where temporaries have names (Windows). Room for all with a margin.
constexpr int slot_count = 32;

#ifdef _WIN32
// The control handler runs on a thread of its own, beside the run: the list is guarded by a
// lock that the handler takes and never gives back, so that nothing is put in place after it.
struct Registry {
  CRITICAL_SECTION lock;
  std::string paths[slot_count];
  Registry() { InitializeCriticalSection(&lock); }
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void remove_paths_for_good() {
  Registry& list = registry();
  EnterCriticalSection(&list.lock);
  for (const std::string& path : list.paths) {
    if (!path.empty()) file_io::remove_file(path);
  }
}

BOOL WINAPI remove_on_control_event(DWORD) {
  remove_paths_for_good();
  return FALSE;  // the default handler ends the process
}
#else
// Lock-free atomics, which a signal handler may read. The handler runs only on the thread
// that registers paths (the others block the signals), so that a path unregistered is never
// still in use by the handler.
std::atomic<const char*> registered[slot_count];

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t caught_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : caught_signals) sigaddset(&set, signal);
  return set;
}

void remove_paths_for_good() {
  for (std::atomic<const char*>& slot : registered) {
    if (const char* path = slot.load()) ::unlink(path);
  }
}

extern "C" void remove_and_end(int signal) {
  remove_paths_for_good();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal, &default_action, nullptr);
  // Blocked while the handler runs: delivered, and fatal, as it returns.
  ::raise(signal);
}
#endif

}  // namespace

#ifdef _WIN32
void install() {
  registry();
  SetConsoleCtrlHandler(remove_on_control_event, TRUE);
}

int add(const std::string& path) {
  Registry& list = registry();
  EnterCriticalSection(&list.lock);
  int slot = -1;
  for (int i = 0; i < slot_count && slot < 0; ++i) {
    if (list.paths[i].empty()) {
      list.paths[i] = path;
      slot = i;
    }
  }
  LeaveCriticalSection(&list.lock);
  return slot;
}

void remove(int slot) {
  if (slot < 0) return;
  Registry& list = registry();
  EnterCriticalSection(&list.lock);
  list.paths[slot].clear();
  LeaveCriticalSection(&list.lock);
}

Deferral::Deferral() {
  EnterCriticalSection(&registry().lock);
}

Deferral::~Deferral() {
  LeaveCriticalSection(&registry().lock);
}
#else
void install() {
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_mask = caught_set();  // one handler at a time
  for (const int signal : caught_signals) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int add(const std::string& path) {
  for (int slot = 0; slot < slot_count; ++slot) {
    const char* empty = nullptr;
    if (registered[slot].compare_exchange_strong(empty, path.c_str())) return slot;
  }
  return -1;
}

void remove(int slot) {
  if (slot >= 0) registered[slot].store(nullptr);
}

Deferral::Deferral() {
  const sigset_t set = caught_set();
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

Deferral::~Deferral() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}
#endif

void remove_registered() {
  remove_paths_for_good();
}

}  // namespace tavrix::cleanup_on_signal
