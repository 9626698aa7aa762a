// Name hashing for events and named objects: the standard reflected CRC-32 (as zlib's crc32),
// read through a 256-entry table. The table is a constant, complete before the first name is hashed.
#pragma once

#include <cstdint>

uint32_t CalcCRC32(const char* text);
// Kept for callers that build the table explicitly; the table is always complete already.
void InitCRC32Table();
