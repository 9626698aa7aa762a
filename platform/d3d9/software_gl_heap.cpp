// glibc heap settings for Mesa's software rasterizer. llvmpipe copies a state block of about 32 KB
// on every state change; with glibc's defaults the heap top is trimmed whenever those blocks are
// freed and its pages fault back in on the next allocation, so the same frame costs from one to
// fifty times as much from run to run. Fixed thresholds and a top pad keep the pages mapped.
// KVR_D3D9_DEFAULT_HEAP=1 keeps glibc's defaults (for comparison).
#include <kvr_d3d9_host.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int kTrimThreshold = 256 << 20;  // keep up to this much free memory at the heap top
constexpr int kMmapThreshold = 32 << 20;   // fixed: glibc otherwise raises it as blocks are freed
constexpr int kTopPad = 16 << 20;          // grow the heap in large steps

bool IsSoftwareRasterizer(const char* renderer) {
  return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
}

}  // namespace

BOOL KvrD3D9SettleHeapForSoftwareGl(const char* glRenderer) {
  if (!IsSoftwareRasterizer(glRenderer)) return FALSE;
  const char* keep = std::getenv("KVR_D3D9_DEFAULT_HEAP");
  if (keep && std::strcmp(keep, "1") == 0) return FALSE;
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
  });
  return TRUE;
}
