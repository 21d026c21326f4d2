#pragma once
// A map set is written into a fresh folder beside its target and moved into
// place only when it is complete, so a failed or interrupted import never
// leaves a set that looks whole. An existing target is replaced only when it
// is empty or holds nothing but map-set files: a user's other files are never
// deleted.

#include <string>

namespace mapset {

// True for a file name that belongs to a map set: the map files and the
// border shapefiles with their companions.
bool IsMapSetFileName(const std::string& name);

class StagedFolder {
public:
  StagedFolder() = default;
  ~StagedFolder();  // removes the staging folder unless committed
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Checks the target and makes the staging folder; false with a message
  // when the target cannot be used.
  bool Prepare(const std::string& target, std::string& error);
  const std::string& Path() const { return staging_; }
  // Moves the staging folder to the target, replacing an earlier map set.
  bool Commit(std::string& error);

private:
  bool TargetUsable(std::string& error) const;

  std::string target_;
  std::string staging_;
  bool committed_ = false;
};

}  // namespace mapset
