// What a module (the executable, a plugin, a platform library) needs to name itself to the
// Win32 layer: KvrThisModule() is the module's HMODULE, the handle its library entry point
// would be given on Windows, and the handle FindResourceA looks in for the module's resources.
// Resources are embedded by kvr_embed_resources() (cmake/KvrResources.cmake), which generates
// the module's table and registers it when the module loads; modules never fill tables by hand.
#pragma once

#include <windows.h>

// One embedded resource. An integer type or name has a null string and its value (< 0x10000);
// a string type or name has its text (compared ignoring ASCII case) and 0.
struct KvrResourceEntry {
  const char* typeName;
  WORD typeId;
  const char* name;
  WORD nameId;
  const unsigned char* data;  // not NUL-terminated; valid while the module is loaded
  DWORD size;
};

struct KvrResourceTable {
  const KvrResourceEntry* entries;
  DWORD count;
};

extern "C" {
// The module that holds the given address (code or data); null when no loaded module holds it.
KVR_WIN32_API HMODULE KvrModuleFromAddress(const void* address);
// Called by the generated table's static initialiser and destructor.
KVR_WIN32_API void KvrRegisterResources(const KvrResourceTable* table);
KVR_WIN32_API void KvrUnregisterResources(const KvrResourceTable* table);
}

// Internal linkage: every translation unit has its own anchor, so the answer is always the
// module the caller was linked into, whatever the symbol visibility of the build.
static inline HMODULE KvrThisModule() {
  static const char anchor = 0;
  return KvrModuleFromAddress(&anchor);
}
