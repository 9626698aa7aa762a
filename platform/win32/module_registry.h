// The layer's record of every module it has handed out an HMODULE for. A module is known by
// the canonical path of its file; its record lives until the process ends, so an HMODULE
// stays a valid key even after the library is unloaded (it then has no resources).
#pragma once

#include <kvr_module.h>

#include <mutex>
#include <string>
#include <vector>

struct HINSTANCE__ {
  std::string path;        // canonical file path
  bool executable = false; // the program itself (dlopen(nullptr) reaches its symbols)
  void* handle = nullptr;  // held while LoadLibraryA references are open
  int loads = 0;           // LoadLibraryA calls not yet matched by FreeLibrary
  std::vector<const KvrResourceTable*> tables;
};

namespace kvr_win32 {

// Guards every record. Never held across a dl* call: loading runs static initialisers that
// register resources, so the loader's lock is always taken first.
std::mutex& ModuleMutex();
// The record for a canonical path, created on first use. Caller holds ModuleMutex().
HMODULE ModuleForPath(const std::string& path);
// The program's own record. Caller holds ModuleMutex().
HMODULE ExecutableModule();
// The canonical path of the program file (/proc/self/exe).
const std::string& ExecutablePath();
// Its folder, ending in '/'.
std::string ExecutableFolder();

}  // namespace kvr_win32
