#include "C_KFT_FileFormat.h"
#include "ff_fuzz_reader.h"

// The first input byte picks whether the renderer has 8-bit alpha textures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RecordingLogger logger;
  static StubRenderer withAlpha(S_OK), withoutAlpha(S_FALSE);
  static FakeCore core;
  static C_KFT_FileFormat* reader = new C_KFT_FileFormat(&logger, &core);
  if (size == 0) return 0;
  core.renderer = (data[0] & 1) != 0 ? &withAlpha : &withoutAlpha;
  LoadThrough(reader, data + 1, size - 1);
  logger.records.clear();
  withAlpha.queries.clear();
  withoutAlpha.queries.clear();
  return 0;
}
