// Shader objects: the blob of kvr_shader_blob.h, checked and kept; GL compiles it at link time.
#include <kvr_shader_blob.h>

#include <atomic>
#include <cstring>

#include "device.h"
#include "resources.h"

namespace kvr_d3d9 {

namespace {
// Serials start at 1 because a program key uses serial 0 for a generated stage, so a parsed shader
// never matches one.
std::atomic<uint64_t> g_nextSerial{1};
constexpr uint32_t kMaxGlslBytes = 4u << 20;
}  // namespace

HRESULT ShaderCode::Parse(const DWORD* function, uint32_t stage, ShaderCode* out) {
  if (!function) return D3DERR_INVALIDCALL;
  KvrShaderBlobHeader header;
  std::memcpy(&header, function, sizeof header);
  // The GLSL text begins right after the header and must declare between 1 byte and kMaxGlslBytes
  // (4u << 20, 4 MiB).
  if (header.magic != KVR_SHADER_BLOB_MAGIC || header.stage != stage || header.glslBytes == 0 ||
      header.glslBytes > kMaxGlslBytes)
    return D3DERR_INVALIDCALL;
  if (header.constantCount > (stage == KVR_SHADER_VERTEX ? kVsConstants : kPsConstants)) return D3DERR_INVALIDCALL;
  const char* source = reinterpret_cast<const char*>(function) + sizeof header;
  out->glsl.assign(source, header.glslBytes);
  // Besides starting with #version and containing a main, the text may hold no NUL byte within its
  // declared length.
  if (out->glsl.compare(0, 8, "#version") != 0 || out->glsl.find("void main(") == std::string::npos ||
      out->glsl.find('\0') != std::string::npos)
    return D3DERR_INVALIDCALL;
  const size_t bytes = sizeof header + header.glslBytes;
  // The kept blob is the header plus the source, rounded up to whole DWORDs and zero-padded: 103
  // bytes give 26 DWORDs, with the last byte 0.
  out->blob.assign((bytes + 3) / 4, 0);
  std::memcpy(out->blob.data(), function, bytes);
  out->serial = g_nextSerial++;
  out->stage = stage;
  out->version = header.version;
  out->constants = header.constantCount;
  out->varyings = 0;
  // Varyings are found by plain text search, so a name that only appears sets its bit: bit 0 is
  // COLOR0, bit 1 COLOR1, bits 2..9 TEXCOORD0..7, so TEXCOORD3 gives 4u << 3 = 0x20.
  if (out->glsl.find("kvr_v_COLOR0") != std::string::npos) out->varyings |= 1u;
  if (out->glsl.find("kvr_v_COLOR1") != std::string::npos) out->varyings |= 2u;
  for (int i = 0; i < 8; ++i)
    if (out->glsl.find("kvr_v_TEXCOORD" + std::to_string(i)) != std::string::npos) out->varyings |= 4u << i;
  out->writesPointSize = out->glsl.find("gl_PointSize") != std::string::npos;
  return D3D_OK;
}

template <class Interface, const IID& Iid>
CShader<Interface, Iid>::CShader(CDevice* device, ShaderCode code)
    : ChildObject<Interface, Iid>(device, D3DPOOL_MANAGED), m_code(std::move(code)) {}

template <class Interface, const IID& Iid>
CShader<Interface, Iid>::~CShader() {
  // The device hears of the retired serial first; the GL shader is deleted only when the device
  // has GL and a shader was compiled.
  this->Device()->ShaderRetired(m_code.serial);
  if (const GlApi* gl = this->Device()->gl())
    if (m_code.glShader) gl->DeleteShader(m_code.glShader);
}

template <class Interface, const IID& Iid>
HRESULT CShader<Interface, Iid>::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = this->Device();
  this->Device()->AddRef();
  return D3D_OK;
}

template <class Interface, const IID& Iid>
HRESULT CShader<Interface, Iid>::GetFunction(void* data, UINT* size) {
  if (!size) return D3DERR_INVALIDCALL;
  // Reports the padded blob length. A null data pointer only asks for the size, and a buffer that
  // is too small fails and leaves *size unchanged.
  const UINT bytes = (UINT)(m_code.blob.size() * sizeof(DWORD));
  if (data) {
    if (*size < bytes) return D3DERR_INVALIDCALL;
    std::memcpy(data, m_code.blob.data(), bytes);
  }
  *size = bytes;
  return D3D_OK;
}

template class CShader<IDirect3DVertexShader9, IID_IDirect3DVertexShader9>;
template class CShader<IDirect3DPixelShader9, IID_IDirect3DPixelShader9>;

}  // namespace kvr_d3d9
