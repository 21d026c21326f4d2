#pragma once
// What the checker found, file by file: a few lines on each file's content
// and every inconsistency, counted by kind. Only the first few messages of a
// kind are kept per file, so a badly damaged set still gives a short report.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/mapset/writer/number_text.h"

namespace mapset {

enum class Severity {
  Note,     // worth knowing, changes nothing
  Warning,  // allowed, but the viewer will show less than the file suggests
  Error,    // an inconsistency: the set is not sound
};

class Report {
public:
  // Starts the section of a file (its name without the folder).
  void File(const std::string& name);
  // A line on what the file holds.
  void Found(const std::string& text);
  // A problem of a kind (a short stable key, e.g. "box-misses-points").
  void Problem(Severity severity, const std::string& kind, const std::string& text);

  int64_t Errors() const { return errors_; }
  int64_t Warnings() const { return warnings_; }
  // How often a kind was reported, in all files.
  int64_t Count(const std::string& kind) const;

  // Prints every section; the last line says whether the set is consistent.
  void Print(std::FILE* out) const;

  static constexpr int kMessagesPerKind = 5;

private:
  struct Kind {
    Severity Level = Severity::Note;
    int64_t Count = 0;
    std::vector<std::string> Messages;
  };
  struct Section {
    std::string Name;
    std::vector<std::string> Found;
    std::vector<std::string> Order;  // kinds in the order first seen
    std::map<std::string, Kind> Kinds;
  };
  Section& Current();

  std::vector<Section> sections_;
  std::map<std::string, int64_t> totals_;
  int64_t errors_ = 0;
  int64_t warnings_ = 0;
};

}  // namespace mapset
