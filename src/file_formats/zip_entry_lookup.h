// Matching entry names as the zip file system does: letters a-z and A-Z match their other case,
// '/' and '\' match each other (zip tools store folders with '/', the system writes '\'); every
// other byte must be equal.
#pragma once

#include <cstddef>
#include <string>

// Stored names longer than this are never matched and never copied whole.
constexpr size_t kMaxEntryName = 255;

// The name with a-z upper-cased and '/' read as '\': two names match when their keys are equal.
std::string EntryKey(const char* name, size_t length);
