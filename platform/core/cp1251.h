// Windows-1251 byte strings (the game's texts) shown as UTF-8 (window title, terminal output).
#pragma once

#include <string>

std::string Cp1251ToUtf8(const std::string& text);
bool IsValidUtf8(const std::string& text);
// Text for a terminal: valid UTF-8 (ASCII included) unchanged, anything else read as cp1251.
std::string ToDisplayText(const std::string& text);
