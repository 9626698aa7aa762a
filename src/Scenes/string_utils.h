// The plugin's small string helpers. Paths use '\' as the only separator here (as the data
// files do); the case helpers know the Windows-1251 Cyrillic letters.
#pragma once

#include <string>

namespace KVR_Scenes {

// The text after the last '.'; the whole path when there is none.
std::string GetFileExtension(const std::string& path);
// The text after the last '\'; the whole path when there is none.
std::string GetFileName(const std::string& path);
// Change text in place and return a copy: A-Z and 0xC0-0xDF are the capitals of a-z and 0xE0-0xFF.
std::string ToLower(std::string& text);
std::string ToUpper(std::string& text);
std::string IntToString(int value);

}  // namespace KVR_Scenes
