// The settings text files: the current profile's file and settings_device.txt, which holds the
// same complete record but of which only this computer's own fields are read back. The record's
// own read, write, load and progress text are declared with it in settings.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings.h"

// A settings file is about 1.3 KB; anything far larger is not one of ours and is not read.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

// Reads the device file into a record with the defaults and the preset-2 graphics, then copies
// its device fields (bindings, display, graphics, audio, HUD and comfort options) into live.
// False, live untouched, when the path is empty or the file cannot be read. A file that is
// there but cannot be read is logged and kept: saveSettings leaves it as it is until a
// device field differs from live's now.
bool loadDeviceSettings(Settings& live, const std::string& devicePath);

// Writes the record to the profile file and then, when the device path is set and differs,
// to the device file (unless it is a device file kept as loadDeviceSettings says). Nothing is
// written while no profile file is set (true). Both writes are tried; false with the reason
// when either failed.
bool saveSettings(const Settings& record, const std::string& profilePath, const std::string& devicePath,
                  std::string& err);
