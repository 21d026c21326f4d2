#pragma once
// Runs a command line through the shell, its output (both streams) caught
// in a file of its own, and splits text into lines and tab-separated fields.

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

// The command's exit code, -1 when it did not end by itself; its output into
// *output when given.
inline int RunCommand(const std::string& command, std::string* output = nullptr) {
  TempFolder logs;
  const std::string log = logs / "out.txt";
  const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
  if (output != nullptr) *output = ReadFileBytes(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program of the build with its arguments (already quoted for the shell).
inline int RunBuiltProgram(const std::string& program, const std::string& args, std::string* output = nullptr) {
  return RunCommand(std::string(QUORVANE_TEST_BIN_DIR "/") + program + " " + args, output);
}

// The lines of a text, each ended by a line feed; a last piece without one
// is no line.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

inline std::vector<std::string> FileLines(const std::string& path) { return Lines(ReadFileBytes(path)); }

// The tab-separated fields of a line; an empty line is one empty field.
inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t end; (end = line.find('\t', start)) != std::string::npos; start = end + 1)
    fields.push_back(line.substr(start, end - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The map-set tool of the build.
inline int RunMapsetTool(const std::string& args, std::string* output = nullptr) {
  return RunBuiltProgram("quorvane-mapset", args, output);
}
