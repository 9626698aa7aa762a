// The music player's file callbacks over the standard runtime's files.
#include <cstdio>
#include <string>

#include "xm_song.h"

namespace {

XmFileCallbacks g_callbacks{};

void* FileOpen(const char* path) {
  std::string native(path ? path : "");
  for (char& c : native)
    if (c == '\\') c = '/';
  return std::fopen(native.c_str(), "rb");
}

void FileClose(void* handle) { std::fclose(static_cast<std::FILE*>(handle)); }

uint32_t FileRead(void* buffer, uint32_t size, void* handle) {
  return static_cast<uint32_t>(std::fread(buffer, 1, size, static_cast<std::FILE*>(handle)));
}

void FileSeek(void* handle, long offset, int origin) {
  std::fseek(static_cast<std::FILE*>(handle), offset, origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET);
}

long FileTell(void* handle) { return std::ftell(static_cast<std::FILE*>(handle)); }

}  // namespace

void XmSetFileCallbacks() { g_callbacks = {FileOpen, FileClose, FileRead, FileSeek, FileTell}; }

const XmFileCallbacks& XmGetFileCallbacks() { return g_callbacks; }

bool XmFileCallbacksSet() {
  return g_callbacks.open && g_callbacks.close && g_callbacks.read && g_callbacks.seek && g_callbacks.tell;
}
