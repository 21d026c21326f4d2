#pragma once
// The parsed command line.

#include <cstdint>
#include <string>
#include <vector>

struct tagParam {
  int32_t Type = 1;  // 1 a plain argument, 0 a switch ('/' and no such file or folder)
  std::string Value;
};

class CParams {
public:
  virtual ~CParams() = default;

  // Splits CmdLine into Items. Blanks inside the text belong to the value and
  // double quotes are dropped, so a command line yields at most one record:
  // the sibling program passes one path, possibly with blanks and unquoted.
  void Parse();

  std::string CmdLine;  // text after the program name, raw bytes
  std::vector<tagParam> Items;
};

// The command-line text of a process: its arguments after the program name,
// joined by single blanks.
std::string JoinArguments(int argc, const char* const* argv);
