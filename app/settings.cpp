/*
 * Keeps the program's settings as text values under one key of the current user; a failed read
 * yields the caller's fallback, not an error.
 */
#include "app/settings.h"

#include "platform/registry.h"

std::string ReadSetting(const std::string& name, const std::string& fallback) {
  std::string value;
  if (!platform::RegistryReadValue(platform::RegistryRoot::CurrentUser, kSettingsKey, name, value)) return fallback;
  return value;
}

bool WriteSettings(const std::vector<std::pair<std::string, std::string>>& values) {
  return platform::RegistryWriteValues(platform::RegistryRoot::CurrentUser, kSettingsKey, values);
}
