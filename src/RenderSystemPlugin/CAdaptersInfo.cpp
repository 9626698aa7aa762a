/*
 * Takes snapshots from Direct3D 9 when the objects are built: one entry per adapter with its
 * current mode, or every mode of one adapter across six formats. Queries and lookups are then
 * answered from those vectors alone. Each constructor logs every failing query, keeps going
 * through the rest, and throws once at the end, so the object is not constructed if any query
 * failed. Indexed lookups share CopyEntry, which copies one entry or logs and fails for an index
 * past the end. The parent renderer supplies the Direct3D object and the logger.
 */
#include "CAdaptersInfo.h"

#include "IUnknown_functions_definitions.h"
#include "display_format.h"

namespace {

// Widens the value for the "%lu" conversions in the report formats.
unsigned long U(uint32_t value) { return static_cast<unsigned long>(value); }

// Out-of-range indices end like the original's range error: E_FAIL, "unknown exception".
template <typename T>
HRESULT CopyEntry(ILogger* logger, const std::vector<T>& entries, uint32_t index, T* out, const char* file,
                  int line) {
  // A null output fails without a log entry.
  if (!out) return E_FAIL;
  // With three entries, indices 0 to 2 copy and index 3 fails here.
  if (index >= entries.size()) {
    renderer_log::Entry(logger, file, line, LOG_ERROR, E_FAIL, "unknown exception");
    return E_FAIL;
  }
  *out = entries[index];
  return S_OK;
}

}  // namespace

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CAdaptersInfo, ICoreRenderer::IAdaptersInfo,
                           IID_ICoreRenderer_IAdaptersInfo, GetParent()->logger)
KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CAdapterDisplayModes, ICoreRenderer::IAdapterDisplayModes,
                           IID_ICoreRenderer_IAdapterDisplayModes, GetParent()->logger)

CKVRRenderer::CAdaptersInfo::CAdaptersInfo(CKVRRenderer* renderer) : CParentPtr(renderer) {
  IDirect3D9* d3d = renderer->d3d;
  const UINT count = d3d->GetAdapterCount();
  // Sized up front so that slot i matches Direct3D adapter ordinal i.
  adapters_.assign(count, AdapterInfo{});
  HRESULT failure = S_OK;
  for (UINT i = 0; i < count; ++i) {
    AdapterInfo& info = adapters_[i];
    info.monitor = d3d->GetAdapterMonitor(i);
    D3DDISPLAYMODE mode = {};
    HRESULT hr = d3d->GetAdapterDisplayMode(i, &mode);
    // A failure does not stop the loop: the zeroed mode is still stored and only the last failure
    // code is kept.
    if (FAILED(hr)) {
      KVR_REPORT(renderer->logger, LOG_ERROR, hr, "failure to get display mode for adapter %lu", U(i));
      failure = hr;
    }
    info.width = mode.Width;
    info.height = mode.Height;
    info.refreshRate = mode.RefreshRate;
    info.format = FromD3DFormat(mode.Format);
  }
  if (FAILED(failure)) throw failure;
}

HRESULT CKVRRenderer::CAdaptersInfo::GetCount(uint32_t* out) {
  if (!out) return E_FAIL;
  *out = static_cast<uint32_t>(adapters_.size());
  return S_OK;
}

HRESULT CKVRRenderer::CAdaptersInfo::GetInfo(uint32_t index, AdapterInfo* out) {
  return KVR_GUARD(GetParent()->logger,
                   [&]() { return CopyEntry(GetParent()->logger, adapters_, index, out, __FILE__, __LINE__); });
}

CKVRRenderer::CAdapterDisplayModes::CAdapterDisplayModes(CKVRRenderer* renderer, uint32_t adapter)
    : CParentPtr(renderer) {
  // The order of this table sets the order of the modes in modes_.
  static const struct {
    D3DFORMAT format;
    const char* message;
  } kFormats[] = {
      {D3DFMT_A1R5G5B5, "failure to query mode %lu for adapter %lu and format D3DFMT_A1R5G5B5"},
      {D3DFMT_A2R10G10B10, "failure to query mode %lu for adapter %lu and format D3DFMT_A2R10G10B10"},
      {D3DFMT_A8R8G8B8, "failure to query mode %lu for adapter %lu and format D3DFMT_A8R8G8B8"},
      {D3DFMT_R5G6B5, "failure to query mode %lu for adapter %lu and format D3DFMT_R5G6B5"},
      {D3DFMT_X1R5G5B5, "failure to query mode %lu for adapter %lu and format D3DFMT_X1R5G5B5"},
      {D3DFMT_X8R8G8B8, "failure to query mode %lu for adapter %lu and format D3DFMT_X8R8G8B8"},
  };
  IDirect3D9* d3d = renderer->d3d;
  UINT counts[6];
  size_t total = 0;
  // Counting first lets modes_ be sized once: counts 2, 0, 3 give five slots, with the third
  // format's modes at slots 2 to 4.
  for (int f = 0; f < 6; ++f) total += counts[f] = d3d->GetAdapterModeCount(adapter, kFormats[f].format);
  modes_.assign(total, DisplayMode{});
  bool failed = false;
  size_t next = 0;
  for (int f = 0; f < 6; ++f) {
    // The continue still runs ++next, so a failed slot stays default and the later modes keep
    // their positions.
    for (UINT j = 0; j < counts[f]; ++j, ++next) {
      D3DDISPLAYMODE mode = {};
      HRESULT hr = d3d->EnumAdapterModes(adapter, kFormats[f].format, j, &mode);
      if (FAILED(hr)) {
        KVR_REPORT(renderer->logger, LOG_ERROR, hr, kFormats[f].message, U(j), U(adapter));
        failed = true;
        continue;
      }
      modes_[next] = {mode.Width, mode.Height, mode.RefreshRate, FromD3DFormat(mode.Format)};
    }
  }
  // Throws E_FAIL rather than the code of the failing query.
  if (failed) throw E_FAIL;
}

HRESULT CKVRRenderer::CAdapterDisplayModes::GetCount(uint32_t* out) {
  if (!out) return E_FAIL;
  *out = static_cast<uint32_t>(modes_.size());
  return S_OK;
}

HRESULT CKVRRenderer::CAdapterDisplayModes::GetMode(uint32_t index, DisplayMode* out) {
  return KVR_GUARD(GetParent()->logger,
                   [&]() { return CopyEntry(GetParent()->logger, modes_, index, out, __FILE__, __LINE__); });
}
