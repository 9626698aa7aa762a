/*
 * Only a-z and '/' change; every other byte is copied as it is.
 */
#include "zip_entry_lookup.h"

std::string EntryKey(const char* name, size_t length) {
  std::string key(name, length);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return key;
}
