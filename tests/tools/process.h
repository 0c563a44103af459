// Running cmdsql as the user does: as a child process with arguments, standard input and an
// environment, or on a pseudo-terminal for the REPL and the password prompt.
#ifndef CMDSQL_TESTS_TOOLS_PROCESS_H_
#define CMDSQL_TESTS_TOOLS_PROCESS_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace cmdsql::test {

using Environment = std::map<std::string, std::string>;  // added to (or replacing in) the parent's

struct Finished {
  int status = -1;  // the exit status; -1 when the child did not exit normally (a signal)
  std::string out;
  std::string err;
};

// Runs `program` with `arguments`, feeds it `input` and waits for it.
Finished runProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const Environment& environment = {}, const std::string& input = "");

// A child on a pseudo-terminal: what it writes to the terminal is read back with readUntil.
class Terminal {
 public:
  Terminal(const std::string& program, const std::vector<std::string>& arguments,
           const Environment& environment = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void type(const std::string& text);
  // Reads until the output from byte `from` on contains `text` (true) or the child has ended or
  // 20 seconds have passed (false).  Everything read is kept in output().
  bool readUntil(const std::string& text, std::size_t from = 0);
  // Waits until the program reads its terminal key by key (a line editor at its prompt has
  // switched line buffering off): a control key typed before that meets the terminal's own line
  // discipline instead (Ctrl-D becomes an end of file the editor never sees).  False after 20 s.
  bool waitForKeys();
  // Where the output read so far ends, for a later readUntil.
  std::size_t mark() const { return output_.size(); }
  // Waits for the child's exit and returns its status, reading what is left of its output; a
  // child still running after a minute is killed and gives -1.
  int wait();

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool readSome(int timeoutMs);

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_TOOLS_PROCESS_H_
