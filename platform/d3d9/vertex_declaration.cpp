// Vertex declarations: element lists checked as Direct3D checks them, found by semantic at draw.
#include "device.h"
#include "resources.h"

namespace kvr_d3d9 {

namespace {

UINT TypeBytes(BYTE type) {
  static const UINT kBytes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  // Types at or beyond D3DDECLTYPE_UNUSED have no size and give 0.
  return type < D3DDECLTYPE_UNUSED ? kBytes[type] : 0;
}

}  // namespace

CVertexDeclaration::CVertexDeclaration(CDevice* device, std::vector<D3DVERTEXELEMENT9> elements, bool counted)
    : ChildObject(device, D3DPOOL_MANAGED, counted), m_elements(std::move(elements)) {}

HRESULT CVertexDeclaration::Validate(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out) {
  if (!elements) return D3DERR_INVALIDCALL;
  // out is cleared first. On failure it can still hold the elements accepted before the bad one.
  out->clear();
  for (UINT i = 0;; ++i) {
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end marker in reach
    const D3DVERTEXELEMENT9& e = elements[i];
    // The end marker, with Stream 0xFF, stops the scan and is not stored.
    if (e.Stream == 0xFF) break;
    // Offsets must be 4-aligned and the element must end by 0xFFFF. For example, offset 65532
    // fails for an 8-byte type.
    if (e.Stream >= kStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
        e.Usage > D3DDECLUSAGE_SAMPLE || e.Offset % 4 != 0 || (UINT)e.Offset + TypeBytes(e.Type) > 0xFFFF)
      return D3DERR_INVALIDCALL;
    // A second element with the same usage and usage index is rejected, which leaves Find only one
    // possible match.
    for (const D3DVERTEXELEMENT9& other : *out)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    out->push_back(e);
  }
  return D3D_OK;
}

HRESULT CVertexDeclaration::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = Device();
  Device()->AddRef();
  return D3D_OK;
}

HRESULT CVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  // The reported count includes the end marker, so an empty declaration reports 1.
  if (!count) return D3DERR_INVALIDCALL;
  *count = (UINT)m_elements.size() + 1;
  // With a null array only the count is returned. Otherwise the array must hold that many entries.
  if (elements) {
    std::copy(m_elements.begin(), m_elements.end(), elements);
    elements[m_elements.size()] = D3DDECL_END();
  }
  return D3D_OK;
}

const D3DVERTEXELEMENT9* CVertexDeclaration::Find(BYTE usage, BYTE index) const {
  for (const D3DVERTEXELEMENT9& e : m_elements)
    if (e.Usage == usage && e.UsageIndex == index) return &e;
  return nullptr;
}

}  // namespace kvr_d3d9
