// The music player's file callbacks over one buffer in memory, in place of xm_file.cpp: the XM
// fuzz target hands each input to the loader as it is, with no file written. Every open, whatever
// the path, reads the buffer; reads, seeks and tells behave as the standard runtime's do.
#include <algorithm>
#include <climits>
#include <cstring>

#include "xm_memory_file.h"
#include "xm_song.h"

namespace {

struct MemoryFile {
  const uint8_t* data = nullptr;
  long size = 0;
  long position = 0;
};

MemoryFile g_input;
MemoryFile g_open;
XmFileCallbacks g_callbacks{};

void* MemoryOpen(const char*) {
  g_open = g_input;
  return &g_open;
}

void MemoryClose(void*) {}

uint32_t MemoryRead(void* buffer, uint32_t size, void* handle) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (file->position >= file->size) return 0;
  const uint32_t n = static_cast<uint32_t>(std::min<long>(size, file->size - file->position));
  std::memcpy(buffer, file->data + file->position, n);
  file->position += n;
  return n;
}

// As fseek: a position before the start (or past what a long holds) is refused and the file
// stays where it was; past the end is allowed.
void MemorySeek(void* handle, long offset, int origin) {
  auto* file = static_cast<MemoryFile*>(handle);
  const long base = origin == 1 ? file->position : origin == 2 ? file->size : 0;
  if (offset < -base || offset > LONG_MAX - base) return;
  file->position = base + offset;
}

long MemoryTell(void* handle) { return static_cast<MemoryFile*>(handle)->position; }

}  // namespace

void XmFuzzSetInput(const uint8_t* data, size_t size) { g_input = {data, static_cast<long>(size), 0}; }

void XmSetFileCallbacks() { g_callbacks = {MemoryOpen, MemoryClose, MemoryRead, MemorySeek, MemoryTell}; }

const XmFileCallbacks& XmGetFileCallbacks() { return g_callbacks; }

bool XmFileCallbacksSet() { return g_callbacks.open != nullptr; }
