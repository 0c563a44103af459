// Ctrl-C.  While a line is typed in the REPL, the signal makes libedit drop the line (the REPL
// then goes on with a new prompt).  While a verb runs, the statement the server is running is
// cancelled, as the mysql client does: KILL QUERY on a second connection, sent from a watcher
// thread, since a signal handler can do no such thing; the verb then fails with the server's
// "interrupted" error.  The REPL goes on with its variables, record and insert buffer; a script
// or a one-shot verb stops there.  Outside a verb, a script or a one-shot verb ends as usual.
#ifndef CMDSQL_TOOLS_CMDSQL_INTERRUPT_H_
#define CMDSQL_TOOLS_CMDSQL_INTERRUPT_H_

#include <functional>

namespace cmdsql::tool {

class Interrupt {
 public:
  // Installs the handler and starts the watcher, which calls `cancel` for a Ctrl-C that comes
  // while a verb runs.  With `idleEnds` (not the REPL), a Ctrl-C while no verb runs ends the
  // program as SIGINT does.
  static void install(std::function<void()> cancel, bool idleEnds);
  // Stops the watcher; SIGINT ends the program again.
  static void uninstall();

  static void reset();
  static bool happened();

  // Marks a line being typed (readline) for as long as it lives.
  class Typing {
   public:
    Typing();
    ~Typing();
    Typing(const Typing&) = delete;
    Typing& operator=(const Typing&) = delete;
  };

  // Marks a verb running for as long as it lives.
  class Running {
   public:
    Running();
    ~Running();
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };
};

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_INTERRUPT_H_
