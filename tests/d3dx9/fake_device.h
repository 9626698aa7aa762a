// A device double for unit tests of the effect framework: it keeps the states, textures,
// shaders and constant registers set on it, logs every state call, and draws nothing.
#pragma once

#include <d3d9.h>

#include <kvr_shader_blob.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kvr::dx::test {

// Shader object returned by FakeDevice::Create, holding the blob header and GLSL text it was built
// from; GetDevice and GetFunction report E_NOTIMPL.
template <class Interface>
struct FakeShader final : Interface {
  std::string glsl;
  KvrShaderBlobHeader header{};
  // Starts at 1, the reference handed to the caller of Create.
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // The count is read into n before a possible delete, so the return never touches freed memory;
  // the object deletes itself when n reaches zero.
  ULONG Release() override {
    ULONG n = --refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
  HRESULT GetFunction(void*, UINT*) override { return E_NOTIMPL; }
};
using FakeVertexShader = FakeShader<IDirect3DVertexShader9>;
using FakePixelShader = FakeShader<IDirect3DPixelShader9>;

// Setters for render, stage and sampler states and textures store the value and append a log line;
// getters return the stored value, or 0 or null when it was never set; shaders go through Create's
// checks.
class FakeDevice final : public IDirect3DDevice9 {
 public:
  ULONG refs = 1;
  std::map<DWORD, DWORD> renderStates;
  // Keyed by (stage or sampler index, state type).
  std::map<std::pair<DWORD, DWORD>, DWORD> stageStates, samplerStates;
  // Stored without AddRef; GetTexture adds a reference to what it hands back.
  std::map<DWORD, IDirect3DBaseTexture9*> textures;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  // Four floats per register: 256 vertex and 224 pixel registers, all starting at zero.
  std::vector<float> vsConstants = std::vector<float>(256 * 4), psConstants = std::vector<float>(224 * 4);
  // Entries look like "RS <state> <value>", "TSS <stage> <type> <value>", "SAMP <sampler> <type>
  // <value>", "TEX <sampler>" or a refused-shader report; shader and constant calls add nothing.
  std::vector<std::string> log;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Only decrements and returns the count; the device never deletes itself.
  ULONG Release() override { return --refs; }

  HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    // Every call logs, even one repeating the current value, and then overwrites the stored entry.
    log.push_back("RS " + std::to_string(s) + " " + std::to_string(v));
    renderStates[s] = v;
    return S_OK;
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
    *v = renderStates.count(s) ? renderStates[s] : 0;
    return S_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
    log.push_back("TSS " + std::to_string(stage) + " " + std::to_string(t) + " " + std::to_string(v));
    stageStates[{stage, t}] = v;
    return S_OK;
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD* v) override {
    *v = stageStates.count({stage, t}) ? stageStates[{stage, t}] : 0;
    return S_OK;
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE t, DWORD v) override {
    log.push_back("SAMP " + std::to_string(sampler) + " " + std::to_string(t) + " " + std::to_string(v));
    samplerStates[{sampler, t}] = v;
    return S_OK;
  }
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE t, DWORD* v) override {
    *v = samplerStates.count({sampler, t}) ? samplerStates[{sampler, t}] : 0;
    return S_OK;
  }
  HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* t) override {
    log.push_back("TEX " + std::to_string(sampler));
    textures[sampler] = t;
    return S_OK;
  }
  HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** t) override {
    *t = textures.count(sampler) ? textures[sampler] : nullptr;
    if (*t) (*t)->AddRef();
    return S_OK;
  }
  HRESULT SetVertexShader(IDirect3DVertexShader9* s) override {
    // Kept without AddRef and without a log line, so shader changes show only in vertexShader and
    // pixelShader.
    vertexShader = s;
    return S_OK;
  }
  HRESULT GetVertexShader(IDirect3DVertexShader9** s) override {
    *s = vertexShader;
    if (*s) (*s)->AddRef();
    return S_OK;
  }
  HRESULT SetPixelShader(IDirect3DPixelShader9* s) override {
    pixelShader = s;
    return S_OK;
  }
  HRESULT GetPixelShader(IDirect3DPixelShader9** s) override {
    *s = pixelShader;
    if (*s) (*s)->AddRef();
    return S_OK;
  }
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override {
    // Registers start to start+count-1 must be below 256: start 254, count 2 passes (254 + 2 =
    // 256), start 255, count 2 is refused (257) and nothing is copied; count * 16 bytes is count
    // registers of four 4-byte floats.
    if (start + count > 256) return D3DERR_INVALIDCALL;
    std::memcpy(&vsConstants[start * 4], data, count * 16);
    return S_OK;
  }
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override {
    // The same check against the 224 pixel registers.
    if (start + count > 224) return D3DERR_INVALIDCALL;
    std::memcpy(&psConstants[start * 4], data, count * 16);
    return S_OK;
  }
  // Refuses what the real device refuses: a foreign blob, too many registers, no main().
  template <class Shader>
  HRESULT Create(const DWORD* function, uint32_t stage, Shader** out) {
    // The header is copied from the start of the token stream, and the GLSL text is the glslBytes
    // bytes right after it.
    KvrShaderBlobHeader h;
    std::memcpy(&h, function, sizeof h);
    std::string glsl(reinterpret_cast<const char*>(function) + sizeof h, h.glslBytes);
    // Refused unless the magic matches, the header's stage equals the one asked for, constantCount
    // fits that stage's register file (256 vertex, 224 pixel), the text starts with the eight
    // characters "#version" and it contains "void main(".
    if (h.magic != KVR_SHADER_BLOB_MAGIC || h.stage != stage || h.constantCount > (stage == KVR_SHADER_VERTEX ? 256u : 224u) ||
        glsl.compare(0, 8, "#version") != 0 || glsl.find("void main(") == std::string::npos) {
      // The register count and full text are logged so a failing test can show what was refused.
      log.push_back("refused shader: " + std::to_string(h.constantCount) + " registers\n" + glsl);
      // *out is not written here, so the callers' null-initialized pointers stay null.
      return D3DERR_INVALIDCALL;
    }
    // The new shader starts with one reference, which passes to the caller.
    auto* s = new Shader;
    s->header = h;
    s->glsl = glsl;
    *out = s;
    return S_OK;
  }
  HRESULT CreateVertexShader(const DWORD* f, IDirect3DVertexShader9** s) override {
    FakeVertexShader* v = nullptr;
    HRESULT hr = Create(f, KVR_SHADER_VERTEX, &v);
    *s = v;
    return hr;
  }
  HRESULT CreatePixelShader(const DWORD* f, IDirect3DPixelShader9** s) override {
    FakePixelShader* p = nullptr;
    HRESULT hr = Create(f, KVR_SHADER_PIXEL, &p);
    *s = p;
    return hr;
  }

  // The rest does nothing.
  HRESULT TestCooperativeLevel() override { return S_OK; }
  UINT GetAvailableTextureMem() override { return 0; }
  HRESULT EvictManagedResources() override { return S_OK; }
  HRESULT GetDirect3D(IDirect3D9**) override { return S_OK; }
  HRESULT GetDeviceCaps(D3DCAPS9*) override { return S_OK; }
  HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return S_OK; }
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override { return S_OK; }
  HRESULT GetSwapChain(UINT, IDirect3DSwapChain9**) override { return S_OK; }
  UINT GetNumberOfSwapChains() override { return 0; }
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return S_OK; }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override { return S_OK; }
  HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override { return S_OK; }
  HRESULT BeginScene() override { return S_OK; }
  HRESULT EndScene() override { return S_OK; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
  HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override { return S_OK; }
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) override { return S_OK; }
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) override { return S_OK; }
  HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) override { return S_OK; }
  HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override { return S_OK; }
  HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) override { return S_OK; }
  HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override { return S_OK; }
  HRESULT UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) override { return S_OK; }
  HRESULT UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override { return S_OK; }
  HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return S_OK; }
  HRESULT GetFrontBufferData(UINT, IDirect3DSurface9*) override { return S_OK; }
  HRESULT StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) override { return S_OK; }
  HRESULT ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override { return S_OK; }
  HRESULT SetRenderTarget(DWORD, IDirect3DSurface9*) override { return S_OK; }
  HRESULT GetRenderTarget(DWORD, IDirect3DSurface9**) override { return S_OK; }
  HRESULT SetDepthStencilSurface(IDirect3DSurface9*) override { return S_OK; }
  HRESULT GetDepthStencilSurface(IDirect3DSurface9**) override { return S_OK; }
  HRESULT SetViewport(const D3DVIEWPORT9*) override { return S_OK; }
  HRESULT GetViewport(D3DVIEWPORT9*) override { return S_OK; }
  HRESULT SetScissorRect(const RECT*) override { return S_OK; }
  HRESULT GetScissorRect(RECT*) override { return S_OK; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return S_OK; }
  HRESULT ValidateDevice(DWORD*) override { return S_OK; }
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) override { return S_OK; }
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9*) override { return S_OK; }
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return S_OK; }
  HRESULT SetFVF(DWORD) override { return S_OK; }
  HRESULT GetFVF(DWORD*) override { return S_OK; }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override { return S_OK; }
  HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override { return S_OK; }
  HRESULT SetIndices(IDirect3DIndexBuffer9*) override { return S_OK; }
  HRESULT GetIndices(IDirect3DIndexBuffer9**) override { return S_OK; }
  // Draws return S_OK and leave no log entry.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return S_OK; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override { return S_OK; }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return S_OK; }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) override { return S_OK; }
  // Neither getter writes its buffer; tests read the stored registers through vsConstants and
  // psConstants directly.
  HRESULT GetVertexShaderConstantF(UINT, float*, UINT) override { return S_OK; }
  HRESULT GetPixelShaderConstantF(UINT, float*, UINT) override { return S_OK; }
};

}  // namespace kvr::dx::test
