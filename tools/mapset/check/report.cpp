/*
 * Collects findings into sections, one for each started file, and prints them at the end. File
 * opens a section, and Found and Problem add to the latest one. Messages are capped per kind and
 * section, while the counts and totals stay complete.
 */
#include "tools/mapset/check/report.h"

namespace mapset {

Report::Section& Report::Current() {
  // Gives findings made before the first File call a section, so back() is never called on an
  // empty vector.
  if (sections_.empty()) sections_.push_back({"(map set)", {}, {}, {}});
  return sections_.back();
}

void Report::File(const std::string& name) { sections_.push_back({name, {}, {}, {}}); }

void Report::Found(const std::string& text) { Current().Found.push_back(text); }

void Report::Problem(Severity severity, const std::string& kind, const std::string& text) {
  Section& section = Current();
  // try_emplace keeps an existing entry, so fresh is true only once per section and kind, and
  // Order gets no duplicates.
  auto [it, fresh] = section.Kinds.try_emplace(kind);
  if (fresh) section.Order.push_back(kind);
  it->second.Level = severity;
  if (it->second.Messages.size() < kMessagesPerKind) it->second.Messages.push_back(text);
  ++it->second.Count;
  ++totals_[kind];
  if (severity == Severity::Error) ++errors_;
  if (severity == Severity::Warning) ++warnings_;
}

int64_t Report::Count(const std::string& kind) const {
  const auto it = totals_.find(kind);
  return it == totals_.end() ? 0 : it->second;
}

void Report::Print(std::FILE* out) const {
  // Indexed by Severity, so the order must follow that enum.
  static const char* const kLevel[] = {"note", "warning", "error"};
  for (const Section& s : sections_) {
    std::fprintf(out, "%s\n", s.Name.c_str());
    for (const std::string& line : s.Found) std::fprintf(out, "  %s\n", line.c_str());
    for (const std::string& key : s.Order) {
      const Kind& k = s.Kinds.at(key);
      for (const std::string& m : k.Messages)
        std::fprintf(out, "  %s [%s]: %s\n", kLevel[static_cast<int>(k.Level)], key.c_str(), m.c_str());
      // With 7 problems of a kind, 5 are printed and this line says 2 more.
      if (k.Count > static_cast<int64_t>(k.Messages.size()))
        std::fprintf(out, "  ... and %s more [%s]\n",
                     Grouped(k.Count - static_cast<int64_t>(k.Messages.size())).c_str(), key.c_str());
    }
  }
  std::fprintf(out, "%s error(s), %s warning(s): %s\n", Grouped(errors_).c_str(), Grouped(warnings_).c_str(),
               errors_ == 0 ? "the map set is consistent" : "the map set is NOT consistent");
}

}  // namespace mapset
