/*
 * Loads fonts from a file transfer through the renderer into a map keyed by name; only the first
 * font of a transfer is kept under that name.
 */
#include "FontManager.h"

#include <vector>

namespace KVR_Scenes {

FontManager::FontManager() { LogInfo("FontManager created successfuly."); }

// Fonts still held elsewhere outlive the manager; no leak report.
FontManager::~FontManager() { map_.ReleaseAll(); }

HRESULT FontManager::SetLoadParams(const int32_t* params) {
  if (params != nullptr) params_ = params[0];
  return S_OK;
}

HRESULT FontManager::AddFromFormat(IFileTransfer* transfer, const std::string& name) {
  if (transfer == nullptr) return E_FAIL;
  // The renderer writes one font per font item.
  int32_t count = 0;
  // A failed or empty count is treated as 1, so fonts[0] always exists for the renderer to fill.
  if (FAILED(transfer->GetKindCount(RESOURCE_KIND_BITMAP_FONT, &count)) || count < 1) count = 1;
  std::vector<IRenderer::IFont*> fonts(static_cast<size_t>(count), nullptr);
  const HRESULT created = g_module.renderer != nullptr
                              ? g_module.renderer->CreateFontsFromTransfer(transfer, nullptr, fonts.data())
                              : E_FAIL;
  IRenderer::IFont* first = fonts[0];
  // Every font after the first is released.
  for (size_t i = 1; i < fonts.size(); ++i) ReleaseAndClear(fonts[i]);
  if (FAILED(created) || first == nullptr) {
    ReleaseAndClear(first);
    LogWarning("FontManager: failed to load **" + name + "** font.");
    return E_FAIL;
  }
  CFont* font = new CFont(name.c_str(), first);
  // The creation reference is dropped once the font is wrapped.
  first->Release();
  // A duplicate name is not an error: the call returns 1, the new wrapper is released, and the
  // loaded font stays.
  if (!map_.Insert(name, font)) {
    LogWarning("FontManager: font **" + name + "** is already loaded.");
    font->Release();
    return 1;
  }
  return S_OK;
}

HRESULT FontManager::Add(CFont* font) { return map_.Add(font); }

HRESULT FontManager::Remove(const std::string& name) { return map_.Remove(name); }

CFont* FontManager::Get(const std::string& name) { return map_.Get(name); }

HRESULT FontManager::DropUnused() {
  map_.DropUnused();
  return S_OK;
}

}  // namespace KVR_Scenes
