#include "interrupt.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace cmdsql::tool {
namespace {

volatile std::sig_atomic_t interrupted = 0;
std::atomic<bool> running{false};
std::atomic<bool> typing{false};
std::atomic<bool> typingInterrupted{false};  // not yet seen by libedit
std::atomic<bool> endWhenIdle{false};
pthread_t mainThread;
int wakeUp[2] = {-1, -1};  // the handler writes 'c' (cancel) or 't' (typing), uninstall 'q'
std::thread watcher;

void wake(char byte) {
  if (write(wakeUp[1], &byte, 1) < 0) {
    // The watcher is gone or the pipe is full: a wake-up is pending already.
  }
}

void onInterrupt(int) {
  interrupted = 1;
  if (running.load()) {
    wake('c');
  } else if (typing.load() && !typingInterrupted.exchange(true)) {
    wake('t');
  } else if (endWhenIdle.load()) {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigaction(SIGINT, &usual, nullptr);
    raise(SIGINT);
  }
}

// A signal that comes while libedit is not blocked in its read (echoing, say) does not end the
// read; it is sent again until readline has returned.
void repeatUntilSeen() {
  for (int i = 0; i < 100 && typingInterrupted.load(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (typingInterrupted.load()) pthread_kill(mainThread, SIGINT);
  }
}

}  // namespace

void Interrupt::install(std::function<void()> cancel, bool idleEnds) {
  if (pipe2(wakeUp, O_CLOEXEC) != 0) return;
  endWhenIdle.store(idleEnds);
  mainThread = pthread_self();
  watcher = std::thread([cancel = std::move(cancel)] {
    char byte = 0;
    for (;;) {
      const ssize_t n = read(wakeUp[0], &byte, 1);
      // The signal may be handled on this thread (libedit sends it again to the whole process):
      // its read is interrupted then, and the watcher must stay for the next Ctrl-C.
      if (n < 0 && errno == EINTR) continue;
      if (n != 1 || byte == 'q') break;
      if (byte == 'c') cancel();
      if (byte == 't') repeatUntilSeen();
    }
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

Interrupt::Typing::Typing() {
  typingInterrupted.store(false);
  typing.store(true);
}

Interrupt::Typing::~Typing() {
  typing.store(false);
  typingInterrupted.store(false);
}

Interrupt::Running::Running() {
  running.store(true);
}

Interrupt::Running::~Running() {
  running.store(false);
}

}  // namespace cmdsql::tool
