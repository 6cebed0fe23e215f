// Temporaries removed when a signal ends the process: SIGINT, SIGTERM and SIGHUP on POSIX
// systems, the console's control events (Ctrl-C, Ctrl-Break, a closed console) on Windows.
// The list of paths is the program's one global: a signal handler can reach nothing else.
#pragma once

#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

namespace tavrix::cleanup_on_signal {

// Catches those signals: the registered paths are removed, then the process ends as the
// signal would have ended it, so that its caller sees the signal. A signal that the process
// was started ignoring stays ignored. Call once, before any temporary is made.
void install();

// Registers `path` to be removed should a signal end the process. The string must stay as it
// is until unregistered. Returns the slot to unregister, or -1 when every slot is taken (the
// path is then removed only by the run itself).
int add(const std::string& path);

// Unregisters the slot that add() returned; -1 is ignored.
void remove(int slot);

// Removes every registered path now, for an end that unwinds nothing (std::terminate).
void remove_registered();

// While one exists, on the thread that made it, the signals wait (on Windows, the control
// handler waits): a step that must not be cut in half, such as putting the outputs in place,
// finishes first. Threads started meanwhile keep the signals blocked for good, so that the
// handler runs on the thread that owns the registered paths.
class Deferral {
 public:
  Deferral();
  ~Deferral();
  Deferral(const Deferral&) = delete;
  Deferral& operator=(const Deferral&) = delete;

 private:
#ifndef _WIN32
  sigset_t saved_;  // the thread's signal mask before
#endif
};

}  // namespace tavrix::cleanup_on_signal
