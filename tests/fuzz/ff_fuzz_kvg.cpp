/*
 * Each input is loaded by one KVG reader shared across the run.
 */
#include "C_KVG_FileFormat.h"
#include "ff_fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzReader<C_KVG_FileFormat>(data, size); }
