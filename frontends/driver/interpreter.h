#pragma once
// The script language of the headless driver, one command per line:
//   wait S | tap X Y | down X Y | move X Y | up X Y | cancel X Y | press PATH
//   shot FILE | key CODE | background | foreground | clock +MS | dump
// Blank lines and text after '#' are ignored. Commands run as they are read,
// so a program can play interactively through a pipe.
#include <iosfwd>
#include <string>
#include <string_view>

namespace driver {

class Session;

class Interpreter {
public:
    explicit Interpreter(Session& session) : session_(session) {}

    // Runs one line. False with a one-line reason when the line is wrong or
    // the command cannot be carried out. A dump goes to `out`, flushed at once.
    bool runLine(std::string_view line, std::ostream& out, std::string& error);
    // Runs every line of `in`. Returns 0, or 2 after the first failing line,
    // reported to `err` as "line N: reason".
    int run(std::istream& in, std::ostream& out, std::ostream& err);

private:
    Session& session_;
};

}  // namespace driver
