/*
 * Starts a child process either on three pipes or on a pseudo-terminal and collects what it prints
 * and how it ended. The pipe path does it all in one call: fork, feed the input, read both outputs
 * until they close, then reap. The terminal path keeps the child between calls: every wait goes
 * through readSome, which appends to output_, so text read while waiting for one thing can still
 * be searched later. Once the child is reaped, pid_ becomes -1 and status_ holds its result,
 * whichever method noticed the end.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace cmdsql::test {
namespace {

// Runs only in the forked child. The argv pointers borrow from the caller's strings, which live
// until execv replaces the process image. If execv fails, _exit ends the child with 127 without
// running the exit handlers or flushing the stdio buffers copied from the parent.
[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& arguments,
                            const Environment& environment) {
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// An exit(1) arrives as wait status 256 and gives 1; death by SIGKILL gives -1.
int exitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

}  // namespace

Finished runProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const Environment& environment, const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // A child that kept in[1] would hold its own input open and never see its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // No controlling terminal: a password prompt must read standard input.
    setsid();
    execChild(program, arguments, environment);
  }
  // With out[1] or err[1] still open here, the reads below would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a child that has already ended then returns an error instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    // The child may have ended without reading; its status tells.
  }
  close(in[1]);

  Finished finished;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&finished.out, &finished.err};
  int open = 2;
  // Both pipes are polled together so that a child filling one is not blocked while the other is
  // read. A closed one gets descriptor -1, which poll skips.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  finished.status = exitStatus(status);
  return finished;
}

Terminal::Terminal(const std::string& program, const std::vector<std::string>& arguments,
                   const Environment& environment) {
  pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) execChild(program, arguments, environment);
}

Terminal::~Terminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void Terminal::type(const std::string& text) {
  if (write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("cannot write to the terminal");
  }
}

// False covers both a quiet terminal and a closed one, so callers check the child or the clock
// themselves.
bool Terminal::readSome(int timeoutMs) {
  pollfd fd = {master_, POLLIN, 0};
  if (poll(&fd, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool Terminal::waitForKeys() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    // On Linux, asking the master side returns the modes the child set on its side.
    termios mode{};
    if (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    readSome(10);
  }
}

bool Terminal::readUntil(const std::string& text, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (output_.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!readSome(200)) {
      int status = 0;
      if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        // The pid is reaped and may be reused, so wait() and the destructor must not signal it.
        pid_ = -1;
        status_ = exitStatus(status);
        return output_.find(text, from) != std::string::npos;
      }
    }
  }
  return true;
}

int Terminal::wait() {
  // A child that lost a keystroke would wait for it for ever: after a minute it is killed, and the
  // test fails with what it printed instead of running into the CTest timeout without a word.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = exitStatus(status);
      pid_ = -1;
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      output_ += "\n[the program did not end within a minute and was killed]\n";
      status_ = -1;
      pid_ = -1;
    } else {
      readSome(100);
    }
  }
  // Output written just before the exit can still be in the terminal's buffer.
  while (readSome(50)) {
  }
  return status_;
}

}  // namespace cmdsql::test
