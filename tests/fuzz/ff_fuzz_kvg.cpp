#include "C_KVG_FileFormat.h"
#include "ff_fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RecordingLogger logger;
  static C_KVG_FileFormat* reader = new C_KVG_FileFormat(&logger);
  LoadThrough(reader, data, size);
  logger.records.clear();
  return 0;
}
