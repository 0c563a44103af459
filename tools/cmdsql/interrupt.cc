#include "interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace cmdsql::tool {
namespace {

volatile std::sig_atomic_t interrupted = 0;
std::atomic<bool> running{false};
int wakeUp[2] = {-1, -1};  // the handler writes 'c' for a cancel, uninstall 'q' to stop
std::thread watcher;

void onInterrupt(int) {
  interrupted = 1;
  if (running.load()) {
    const char byte = 'c';
    if (write(wakeUp[1], &byte, 1) < 0) {
      // The watcher is gone or the pipe is full: a cancel is pending already.
    }
  }
}

}  // namespace

void Interrupt::install(std::function<void()> cancel) {
  if (pipe2(wakeUp, O_CLOEXEC) != 0) return;
  watcher = std::thread([cancel = std::move(cancel)] {
    char byte = 0;
    while (read(wakeUp[0], &byte, 1) == 1 && byte == 'c') cancel();
  });
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: libedit's read must see the interruption
  sigaction(SIGINT, &action, nullptr);
}

void Interrupt::uninstall() {
  if (!watcher.joinable()) return;
  std::signal(SIGINT, SIG_DFL);
  const char byte = 'q';
  if (write(wakeUp[1], &byte, 1) == 1) {
    watcher.join();
  } else {
    watcher.detach();
  }
  close(wakeUp[0]);
  close(wakeUp[1]);
}

void Interrupt::reset() {
  interrupted = 0;
}

bool Interrupt::happened() {
  return interrupted != 0;
}

Interrupt::Running::Running() {
  running.store(true);
}

Interrupt::Running::~Running() {
  running.store(false);
}

}  // namespace cmdsql::tool
