// Vertex and index buffers: CPU bytes, lock ranges checked, the GL copy refreshed from the range
// written since the last draw that used it.
#include <algorithm>
#include <cstring>
#include <new>

#include "device.h"
#include "layer_state.h"
#include "resources.h"

namespace kvr_d3d9 {

// Only a buffer that glBuffer created has a GL name. Deleting that name detaches it from the
// vertex array, so the device drops its remembered attribute layout. On the recording backend gl()
// is null and nothing is deleted.
BufferData::~BufferData() {
  if (m_buffer)
    if (const GlApi* gl = m_owner->Device()->gl()) {
      gl->DeleteBuffers(1, &m_buffer);
      m_owner->Device()->ForgetVertexInput();
    }
}

// Zero-fills the bytes and marks all of them dirty, so the first glBuffer uploads everything. A
// failed allocation becomes E_OUTOFMEMORY.
HRESULT BufferData::Allocate() {
  try {
    m_bytes.assign(m_size, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  m_dirtyBegin = 0;
  m_dirtyEnd = m_size;
  return D3D_OK;
}

HRESULT BufferData::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  Trace(m_owner->Device()->recording(), "Lock", this, offset, size, flags);
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // Size 0 means from offset to the end. The sum is taken in 64 bits, so offset 0xFFFFFFF0 with
  // size 0x20 is refused instead of wrapping.
  if (offset > m_size || (size != 0 && (uint64_t)offset + size > m_size)) return D3DERR_INVALIDCALL;
  const UINT end = size == 0 ? m_size : offset + size;
  // A writable lock widens the dirty range and drops the cached MaxIndex. For example, on a
  // 100-byte buffer, Lock(10, 20) then Lock(50, 10) leaves [10, 60) dirty.
  if (!(flags & D3DLOCK_READONLY)) {
    if (m_dirtyBegin >= m_dirtyEnd) {
      m_dirtyBegin = offset;
      m_dirtyEnd = end;
    } else {
      m_dirtyBegin = std::min(m_dirtyBegin, offset);
      m_dirtyEnd = std::max(m_dirtyEnd, end);
    }
    m_maxValid = false;
  }
  // Each Lock needs one Unlock, and an Unlock with no open Lock is refused.
  ++m_locks;
  *data = m_bytes.data() + offset;
  return D3D_OK;
}

HRESULT BufferData::Unlock() {
  Trace(m_owner->Device()->recording(), "Unlock", this);
  if (m_locks == 0) return D3DERR_INVALIDCALL;
  --m_locks;
  return D3D_OK;
}

// Creates the GL buffer on first use and uploads all m_size bytes, with a usage hint taken from
// D3DUSAGE_DYNAMIC. Later calls upload only the dirty range. The recording backend gets 0 and
// keeps its dirty range.
GLuint BufferData::glBuffer(GLenum target) {
  const GlApi* gl = m_owner->Device()->gl();
  if (!gl) return 0;
  if (!m_buffer) {
    gl->GenBuffers(1, &m_buffer);
    gl->BindBuffer(target, m_buffer);
    gl->BufferData(target, m_size, m_bytes.data(), (m_usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  } else {
    gl->BindBuffer(target, m_buffer);
    if (m_dirtyBegin < m_dirtyEnd)
      gl->BufferSubData(target, m_dirtyBegin, m_dirtyEnd - m_dirtyBegin, m_bytes.data() + m_dirtyBegin);
  }
  m_dirtyBegin = m_dirtyEnd = 0;
  return m_buffer;
}

// Scans the whole buffer, not just the drawn range, and caches the result until the next writable
// Lock. A trailing partial index is ignored. On a little-endian host, 16-bit bytes 03 00 07 00
// give 7.
UINT BufferData::MaxIndex(bool index32) {
  if (m_maxValid) return m_maxIndex;
  UINT best = 0;
  if (index32) {
    for (size_t i = 0; i + 4 <= m_bytes.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &m_bytes[i], 4);
      best = std::max(best, v);
    }
  } else {
    for (size_t i = 0; i + 2 <= m_bytes.size(); i += 2) {
      uint16_t v;
      std::memcpy(&v, &m_bytes[i], 2);
      best = std::max<UINT>(best, v);
    }
  }
  m_maxIndex = best;
  m_maxValid = true;
  return best;
}

CVertexBuffer::CVertexBuffer(CDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : ResourceObject(device, pool), m_data(this, size, usage), m_fvf(fvf) {}

HRESULT CVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_data.usage(), Pool(), m_data.size(), m_fvf};
  return D3D_OK;
}

// Injected failures (KvrD3D9InjectResult) are named after the interface, since both buffer
// kinds have Lock and Unlock.
HRESULT CVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  HRESULT hr;
  if (TakeInjectedResult("IDirect3DVertexBuffer9::Lock", &hr)) {
    if (data) *data = nullptr;
    return hr;
  }
  return m_data.Lock(offset, size, data, flags);
}

HRESULT CVertexBuffer::Unlock() {
  HRESULT hr;
  if (TakeInjectedResult("IDirect3DVertexBuffer9::Unlock", &hr)) return hr;
  return m_data.Unlock();
}

CIndexBuffer::CIndexBuffer(CDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : ResourceObject(device, pool), m_data(this, size, usage), m_format(format) {}

HRESULT CIndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  HRESULT hr;
  if (TakeInjectedResult("IDirect3DIndexBuffer9::Lock", &hr)) {
    if (data) *data = nullptr;
    return hr;
  }
  return m_data.Lock(offset, size, data, flags);
}

HRESULT CIndexBuffer::Unlock() {
  HRESULT hr;
  if (TakeInjectedResult("IDirect3DIndexBuffer9::Unlock", &hr)) return hr;
  return m_data.Unlock();
}

HRESULT CIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_data.usage(), Pool(), m_data.size()};
  return D3D_OK;
}

}  // namespace kvr_d3d9
