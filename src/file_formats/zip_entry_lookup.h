// Finding an entry of an open minizip archive by its stored name.
#pragma once

#include <minizip/unzip.h>

// Stored names longer than this are never matched and never copied whole.
constexpr size_t kMaxEntryName = 255;

// Makes the entry whose whole stored name equals name the current one. Letters a-z and A-Z match
// their other case; every other byte must be equal ('/' and '\' differ). Walks the central
// directory itself so that a stored name of any length is compared safely.
bool LocateEntry(unzFile archive, const char* name);
