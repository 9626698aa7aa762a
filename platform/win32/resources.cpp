// Resources embedded in each module, looked up by (type, name) in the module the handle names
// (null: the executable). Integer types and names are values below 0x10000; strings compare
// ignoring ASCII case, as on Windows. The tables come from kvr_embed_resources().
#include "module_registry.h"

#include <strings.h>

#include <algorithm>

using namespace kvr_win32;

namespace {

bool Matches(const char* entryText, WORD entryId, LPCSTR wanted) {
  if (IS_INTRESOURCE(wanted)) return !entryText && entryId == static_cast<WORD>(reinterpret_cast<uintptr_t>(wanted));
  return entryText && strcasecmp(entryText, wanted) == 0;
}

// The entry a resource handle stands for, if it belongs to the module. Caller holds the lock.
const KvrResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
  const auto* entry = reinterpret_cast<const KvrResourceEntry*>(resource);
  if (!entry) return nullptr;
  for (const KvrResourceTable* table : module->tables)
    if (entry >= table->entries && entry < table->entries + table->count) return entry;
  return nullptr;
}

}  // namespace

extern "C" void KvrRegisterResources(const KvrResourceTable* table) {
  if (!table) return;
  HMODULE module = KvrModuleFromAddress(table);
  if (!module) return;
  std::lock_guard<std::mutex> lock(ModuleMutex());
  module->tables.push_back(table);
}

extern "C" void KvrUnregisterResources(const KvrResourceTable* table) {
  HMODULE module = KvrModuleFromAddress(table);
  if (!module) return;
  std::lock_guard<std::mutex> lock(ModuleMutex());
  auto& tables = module->tables;
  tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
}

extern "C" HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  std::lock_guard<std::mutex> lock(ModuleMutex());
  if (!module) module = ExecutableModule();
  for (const KvrResourceTable* table : module->tables) {
    for (DWORD i = 0; i < table->count; ++i) {
      const KvrResourceEntry& entry = table->entries[i];
      if (Matches(entry.typeName, entry.typeId, type) && Matches(entry.name, entry.nameId, name))
        return reinterpret_cast<HRSRC>(const_cast<KvrResourceEntry*>(&entry));
    }
  }
  return nullptr;
}

extern "C" HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  std::lock_guard<std::mutex> lock(ModuleMutex());
  const KvrResourceEntry* entry = EntryOf(module ? module : ExecutableModule(), resource);
  return entry ? const_cast<unsigned char*>(entry->data) : nullptr;
}

// The loaded resource is its data already.
extern "C" LPVOID LockResource(HGLOBAL data) { return data; }

extern "C" DWORD SizeofResource(HMODULE module, HRSRC resource) {
  std::lock_guard<std::mutex> lock(ModuleMutex());
  const KvrResourceEntry* entry = EntryOf(module ? module : ExecutableModule(), resource);
  return entry ? entry->size : 0;
}

// Resources live as long as their module; there is nothing to free.
extern "C" BOOL FreeResource(HGLOBAL) { return FALSE; }
