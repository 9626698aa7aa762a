// The music player's file callbacks over the standard runtime's files. A song named relative to
// a working directory that lacks it is looked for beside the executable, where a program started
// from its icon finds its files.
#include <windows.h>

#include <cstdio>
#include <string>

#include "xm_song.h"

namespace {

XmFileCallbacks g_callbacks{};

std::FILE* OpenBesideExecutable(const std::string& native) {
  char executable[4096];
  const DWORD length = GetModuleFileNameA(nullptr, executable, sizeof executable);
  if (length == 0 || length >= sizeof executable) return nullptr;
  std::string folder(executable, length);
  folder.erase(folder.find_last_of('/') + 1);
  return std::fopen((folder + native).c_str(), "rb");
}

void* FileOpen(const char* path) {
  std::string native(path ? path : "");
  for (char& c : native)
    if (c == '\\') c = '/';
  std::FILE* file = std::fopen(native.c_str(), "rb");
  if (!file && !native.empty() && native[0] != '/') file = OpenBesideExecutable(native);
  return file;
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
