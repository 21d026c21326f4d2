/*
 * Builds a map set in a temporary sibling of the target folder and swaps it in by renaming.
 * Prepare has to succeed first: it fixes the absolute target path and creates the staging folder
 * that Path() hands out for filling. Commit then moves an existing target aside, renames the
 * staging folder into its place and deletes the old one. TargetUsable guards both steps, and the
 * destructor clears up whatever was staged but not committed.
 */
#include "tools/mapset/import/output_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mapset {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool IsMapSetFileName(const std::string& name) {
  if (name.rfind("MELVOMapData.", 0) == 0) return true;
  if (name.rfind("ne_10m_admin_", 0) == 0) {
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
      if (EndsWith(name, ext)) return true;
  }
  return false;
}

StagedFolder::~StagedFolder() {
  if (!staging_.empty() && !committed_) {
    std::error_code ec;
    fs::remove_all(staging_, ec);
  }
}

bool StagedFolder::TargetUsable(std::string& error) const {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target_, ec);
  // The status is taken without following links, so a symbolic link to a folder is refused below
  // as not being a folder.
  if (ec || status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::directory) {
    error = "'" + target_ + "' exists and is not a folder";
    return false;
  }
  for (fs::directory_iterator it(target_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A subfolder is refused even when its name matches, since Commit deletes the old target with
    // all it holds.
    if (!it->is_regular_file(ec) || !IsMapSetFileName(name)) {
      error = "'" + target_ + "' holds '" + name + "', which is not part of a map set; choose an empty or new folder";
      return false;
    }
  }
  // A read error also ends the loop; without this test a half-read folder would pass as usable.
  if (ec) {
    error = "cannot read the folder '" + target_ + "': " + ec.message();
    return false;
  }
  return true;
}

bool StagedFolder::Prepare(const std::string& target, std::string& error) {
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(target), ec);
  if (ec || target.empty()) {
    error = "bad output folder '" + target + "'";
    return false;
  }
  path = path.lexically_normal();
  // "maps/" has an empty last component; dropping it makes the staging folder a sibling
  // "maps.import-..." instead of a child of the target.
  if (!path.has_filename()) path = path.parent_path();
  target_ = path.string();
  if (!TargetUsable(error)) return false;
  const fs::path parent = path.parent_path();
  fs::create_directories(parent, ec);
  if (ec) {
    error = "cannot make the folder '" + parent.string() + "': " + ec.message();
    return false;
  }
  // Beside the target, so the final move is a rename within one file system.
  std::string pattern = target_ + ".import-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated buffer.
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    error = "cannot write into '" + parent.string() + "'";
    return false;
  }
  staging_ = buffer.data();
  return true;
}

bool StagedFolder::Commit(std::string& error) {
  if (staging_.empty() || committed_) return committed_;
  // Checked again: the folder may have been filled while the import ran.
  if (!TargetUsable(error)) return false;
  std::error_code ec;
  std::string old;
  if (fs::exists(fs::symlink_status(target_, ec))) {
    old = staging_ + ".old";
    fs::rename(target_, old, ec);
    if (ec) {
      error = "cannot move the earlier map set '" + target_ + "' aside: " + ec.message();
      return false;
    }
  }
  fs::rename(staging_, target_, ec);
  if (ec) {
    error = "cannot move the new map set to '" + target_ + "': " + ec.message();
    // Puts the earlier set back under its name, so that a failed swap does not leave the target
    // missing.
    if (!old.empty()) {
      std::error_code back;
      fs::rename(old, target_, back);
    }
    return false;
  }
  // Set before the old set is deleted: the new one is already in place, so a failed deletion does
  // not fail the commit.
  committed_ = true;
  if (!old.empty()) fs::remove_all(old, ec);
  return true;
}

}  // namespace mapset
