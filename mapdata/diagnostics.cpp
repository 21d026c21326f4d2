#include "mapdata/diagnostics.h"

#include "platform/file_io.h"
#include "platform/system_info.h"

namespace {

// One log per process; only the main window's thread opens and closes it.
platform::WriteFile& LogFile() {
  static platform::WriteFile file;
  return file;
}

}  // namespace

std::string DiagnosticsLogPath() {
  const std::string folder = platform::UserStateFolder();
  return folder.empty() ? std::string() : folder + "/VUVErir.log";
}

void OpenDiagnosticsLog() {
  const std::string folder = platform::UserStateFolder();
  if (folder.empty() || !platform::MakeFolders(folder)) return;
  LogFile().Create(DiagnosticsLogPath());
}

void CloseDiagnosticsLog() {
  LogFile().Flush();
  LogFile().Close();
}

bool DiagnosticsLogIsOpen() { return LogFile().IsOpen(); }

void DebugFramedText(const std::string& text) {
  static constexpr char kRule[] = "-----------------------------------\r\n";
  platform::DebugOutput(kRule + text + "\r\n" + kRule);
}

void DebugLine(std::string_view text, std::string_view subject) noexcept {
  try {
    std::string line(text);
    if (!subject.empty()) line.append(" ( ").append(subject).append(" )");
    platform::DebugOutput(line + "\r\n");
  } catch (...) {
    // No memory left even for the line: nothing else can report it.
  }
}
