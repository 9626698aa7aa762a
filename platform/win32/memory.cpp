// Global memory: a block is its own handle; GlobalLock hands out its bytes.
#include <windows.h>

#include <cstdlib>

extern "C" HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  void* block = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  return block;
}

extern "C" LPVOID GlobalLock(HGLOBAL memory) { return memory; }

extern "C" BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

extern "C" HGLOBAL GlobalFree(HGLOBAL memory) {
  std::free(memory);
  return nullptr;
}
