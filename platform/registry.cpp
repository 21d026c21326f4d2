/*
 * Keeps keys and values in one INI text file per root, with a group header for each key path.
 * Nothing is cached: each call works out the file's path and reads the text again. Lookups go
 * through ScanIni, creating a key appends a header under a file lock, and writing values rebuilds
 * the whole text and hands it to ReplaceFileContents. Group and value names compare without regard
 * to ASCII case and outer blanks, so the readers and the writer must keep to the same line rules.
 */
#include "platform/registry.h"

#include "platform/file_io.h"
#include "platform/file_replace.h"

#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

// Dropping the carriage return lets files with CRLF line ends read the same. The result points
// into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  size_t e = s.size();
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// Folds only A to Z; bytes of other UTF-8 letters must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Walks the file's lines; calls onGroup(name) for each group header and
// onValue(name, value) for each value line.
template <typename GroupFn, typename ValueFn>
void ScanIni(const std::string& text, GroupFn onGroup, ValueFn onValue) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // The last bracket closes the name, so a path may contain one. A header without a closing
      // bracket is skipped and the group before it goes on.
      size_t close = line.rfind(']');
      if (close == std::string_view::npos || close == 0) continue;
      onGroup(Trim(line.substr(1, close - 1)));
      continue;
    }
    // The first equals sign splits the line: a=b=c gives the name a and the value b=c.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    onValue(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

bool KeyInText(const std::string& text, const std::string& keyPath) {
  bool found = false;
  ScanIni(
      text, [&](std::string_view g) { found = found || EqualNoCase(g, Trim(keyPath)); },
      [](std::string_view, std::string_view) {});
  return found;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // A file directly under the root gives "/" rather than an empty string: /x.ini gives /, and
  // x.ini gives a dot.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string RegistryFilePath(RegistryRoot root) {
  const char* override = std::getenv(root == RegistryRoot::LocalMachine ? "QUORVANE_HKLM" : "QUORVANE_HKCU");
  if (override != nullptr && *override != '\0') return override;
  if (root == RegistryRoot::LocalMachine) return "/etc/xdg/TURVEN/HKLM.ini";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and the HOME path is used instead.
  if (config != nullptr && *config == '/') return std::string(config) + "/TURVEN/HKCU.ini";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/TURVEN/HKCU.ini";
}

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) {
  std::string text;
  return ReadWholeFile(RegistryFilePath(root), text) && KeyInText(text, keyPath);
}

bool RegistryCreateKey(RegistryRoot root, const std::string& keyPath) {
  const std::string path = RegistryFilePath(root);
  // A bracket or line break in the path would alter the header line or split it in two.
  if (Trim(keyPath).empty() || keyPath.find_first_of("[]\n\r") != std::string::npos) return false;
  if (!IsFolder(FolderOf(path))) return false;

  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Side-file threads may create the same key at once: decide and append under
  // one lock so the group is written once.
  bool ok = false;
  if (::flock(fd, LOCK_EX) == 0) {
    // The text is read only once the lock is held, so a key added while waiting is seen.
    std::string text;
    if (ReadWholeFile(path, text)) {
      if (KeyInText(text, keyPath)) {
        ok = true;
      } else {
        std::string group;
        // Ends an unfinished last line first; otherwise the header would be glued to it and not be
        // found as a group.
        if (!text.empty() && text.back() != '\n') group += '\n';
        group += '[' + std::string(Trim(keyPath)) + "]\n";
        ok = ::write(fd, group.data(), group.size()) == static_cast<ssize_t>(group.size());
      }
    }
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return ok;
}

bool RegistryReadValue(RegistryRoot root, const std::string& keyPath, const std::string& name, std::string& value) {
  std::string text;
  if (!ReadWholeFile(RegistryFilePath(root), text)) return false;
  bool inKey = false;
  bool found = false;
  // The scan runs to the end, so with duplicate lines the last match wins. Without a match, value
  // is left untouched.
  ScanIni(
      text, [&](std::string_view g) { inKey = EqualNoCase(g, Trim(keyPath)); },
      [&](std::string_view n, std::string_view v) {
        if (inKey && EqualNoCase(n, name)) {
          value.assign(v);
          found = true;
        }
      });
  return found;
}

bool RegistryWriteValues(RegistryRoot root, const std::string& keyPath,
                         const std::vector<std::pair<std::string, std::string>>& values) {
  const std::string key(Trim(keyPath));
  if (key.empty() || key.find_first_of("[]\n\r") != std::string::npos) return false;
  for (const auto& [name, value] : values) {
    if (Trim(name).empty() || name.find_first_of("=\n\r") != std::string::npos ||
        value.find_first_of("\n\r") != std::string::npos) {
      return false;
    }
  }
  const std::string path = RegistryFilePath(root);
  const std::string folder = FolderOf(path);
  // Only the current user's folder is created on demand; for the other root it must already exist.
  if (!IsFolder(folder) && (root != RegistryRoot::CurrentUser || !MakeFolders(folder))) return false;
  std::string text;
  // A file that exists but cannot be read stops the write, since going on would replace its
  // contents with the new values alone.
  if (PathExists(path) && !ReadWholeFile(path, text)) return false;

  // Line by line: values of the key are replaced where they stand, missing
  // ones go to the end of the key's group (its first one, if there are two).
  std::vector<bool> written(values.size(), false);
  std::string out;
  bool inKey = false;
  bool keySeen = false;
  // Marks each value as written, so a later call adds nothing twice.
  auto appendMissing = [&] {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!written[i]) out += values[i].first + '=' + values[i].second + '\n';
      written[i] = true;
    }
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view raw = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    const std::string_view line = Trim(raw);
    if (!line.empty() && line[0] == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos && close != 0) {
        // The next header ends the key's group, so missing values go in before that header is
        // copied. With [A], x=1, [B] in the file and x=2, y=3 to write to A, the result is [A],
        // x=2, y=3, [B].
        if (inKey) appendMissing();
        inKey = !keySeen && EqualNoCase(Trim(line.substr(1, close - 1)), key);
        keySeen = keySeen || inKey;
      }
    } else if (inKey && !line.empty() && line[0] != ';' && line[0] != '#') {
      const size_t eq = line.find('=');
      if (eq != std::string_view::npos) {
        const std::string_view name = Trim(line.substr(0, eq));
        bool replaced = false;
        for (size_t i = 0; i < values.size() && !replaced; ++i) {
          if (EqualNoCase(name, Trim(values[i].first))) {
            // A repeated line of the same name is dropped, leaving one line for the value.
            if (!written[i]) out += values[i].first + '=' + values[i].second + '\n';
            written[i] = true;
            replaced = true;
          }
        }
        if (replaced) continue;
      }
    }
    // Other lines are copied untrimmed, so comments, blank lines and indentation survive. The
    // added newline also ends a last line that had none.
    out.append(raw);
    out += '\n';
  }
  // The key's group ran to the end of the file, so no later header triggered this.
  if (inKey) appendMissing();
  if (!keySeen) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += '[' + key + "]\n";
    appendMissing();
  }
  std::string error;
  return ReplaceFileContents(path, out, error);
}

}  // namespace platform
