// Resources on the recording backend: creation checks, Direct3D lock layouts, buffers that read
// back what was written, declarations, and draws whose ranges are checked before GL sees them.
#include <cstring>
#include <vector>

#include "recording_fixture.h"

namespace {

using Resources = RecordingDevice;

// Each row is one CreateTexture call and the code it must return. Levels 0 asks for the full
// chain, and 256x1 then has 9 levels (256, 128 … 1). 6x8 DXT1 is refused because its width is not
// a multiple of the 4-texel block. The last row is refused as out of video memory, not as an
// invalid call: 16384 * 16384 texels at 16 bytes is 4 GiB.
TEST_F(Resources, TextureCreationIsValidatedLikeDirect3D) {
  struct Case {
    UINT w, h, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
    HRESULT expected;
  } cases[] = {
      {64, 64, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, D3D_OK},
      {4096, 4096, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT, D3D_OK},
      {4096, 4096, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, D3D_OK},
      {256, 1, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
      {0, 64, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {64, 64, 8, 0, D3DFMT_A8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},  // a 64x64 chain has 7 levels
      {64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
      {64, 64, 1, 0, D3DFMT_D24X8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
      {6, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {64, 64, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {20000, 64, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {16384, 16384, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, D3DERR_OUTOFVIDEOMEMORY},
  };
  // The texture is released only when creation handed one back. Only the 256x1 row has levels 0,
  // so the 9-level check applies to it alone.
  for (const Case& c : cases) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(m_device->CreateTexture(c.w, c.h, c.levels, c.usage, c.format, c.pool, &t, nullptr), c.expected)
        << c.w << "x" << c.h << " levels " << c.levels << " format " << c.format;
    if (t) {
      if (c.levels == 0) {
        EXPECT_EQ(t->GetLevelCount(), 9u);  // 256x1: full chain
      }
      t->Release();
    }
  }
  // With the format check now answering not-available for R32F render-target textures, creation
  // must fail as an invalid call rather than pass the driver's code through.
  KvrD3D9OverrideFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE);
  IDirect3DTexture9* refused = nullptr;
  EXPECT_EQ(m_device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &refused, nullptr),
            D3DERR_INVALIDCALL);
  IDirect3DCubeTexture9* cube = nullptr;
  // An edge of 1 with levels 0 gives a chain of exactly one level.
  ASSERT_EQ(m_device->CreateCubeTexture(1, 0, 0, D3DFMT_A8, D3DPOOL_SYSTEMMEM, &cube, nullptr), D3D_OK);
  EXPECT_EQ(cube->GetLevelCount(), 1u);
  IDirect3DSurface9* face = nullptr;
  // Faces run 0 to 5, so 6 is past the last one.
  EXPECT_EQ(cube->GetCubeMapSurface((D3DCUBEMAP_FACES)6, 0, &face), D3DERR_INVALIDCALL);
  cube->Release();
  EXPECT_EQ(m_device->CreateCubeTexture(16, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8, D3DPOOL_DEFAULT, &cube, nullptr),
            D3DERR_INVALIDCALL);
}

// The expected pitch is the bytes in one row of level 0. For example, 10 texels * 4 bytes gives
// 40. DXT1 is 3 blocks of 8 bytes, so 24, and DXT5 is 3 blocks of 16 bytes, so 48. Each texture
// has 2 levels, so level 2 does not exist.
TEST_F(Resources, LockLayoutsAndRules) {
  const struct {
    D3DFORMAT format;
    UINT width, pitch;
  } layouts[] = {{D3DFMT_A8R8G8B8, 10, 40}, {D3DFMT_A8, 10, 10}, {D3DFMT_X1R5G5B5, 10, 20}, {D3DFMT_DXT1, 12, 24},
                 {D3DFMT_DXT5, 12, 48},     {D3DFMT_R32F, 3, 12}};
  for (const auto& l : layouts) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(l.width, 8, 2, 0, l.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK) << l.format;
    D3DLOCKED_RECT locked;
    ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ((UINT)locked.Pitch, l.pitch) << l.format;
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);  // double unlock
    EXPECT_EQ(t->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // no such level
    t->Release();
  }
  // A sub-rectangle starts at its own texel; outside rectangles are refused.
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT whole, part;
  // Read-only lock taken only to learn the base address. The offset check below relies on every
  // lock of this managed level returning the same storage.
  t->LockRect(0, &whole, nullptr, D3DLOCK_READONLY);
  t->UnlockRect(0);
  const RECT r{2, 3, 4, 5};
  ASSERT_EQ(t->LockRect(0, &part, &r, 0), D3D_OK);
  // Pitch is 8 * 4 = 32. The rectangle starts at column 2, row 3, so it begins 3 * 32 + 2 * 4 =
  // 104 bytes in.
  EXPECT_EQ(static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits), 3 * 32 + 2 * 4);
  t->UnlockRect(0);
  // Right edge 9 is past the width of 8, even though the left and top lie inside.
  const RECT outside{4, 4, 9, 5};
  EXPECT_EQ(t->LockRect(0, &part, &outside, 0), D3DERR_INVALIDCALL);
  t->Release();
  // Default-pool textures are not lockable unless dynamic; targets never are.
  for (DWORD usage : {0u, (DWORD)D3DUSAGE_RENDERTARGET}) {
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
    EXPECT_EQ(t->LockRect(0, &whole, nullptr, 0), D3DERR_INVALIDCALL);
    t->Release();
  }
  // Adding dynamic usage is what makes the same default-pool texture lockable.
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr), D3D_OK);
  EXPECT_EQ(t->LockRect(0, &whole, nullptr, D3DLOCK_DISCARD), D3D_OK);
  t->UnlockRect(0);
  t->Release();
}

// Each face of the system-memory cube gets its own byte (0, 40 … 200) before the copy. Only the
// return codes are checked here.
TEST_F(Resources, UpdateTextureCopiesTheSystemMemoryTwin) {
  IDirect3DCubeTexture9 *staging = nullptr, *cube = nullptr;
  ASSERT_EQ(m_device->CreateCubeTexture(1, 1, 0, D3DFMT_A8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateCubeTexture(1, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &cube, nullptr), D3D_OK);
  for (UINT face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked;
    ASSERT_EQ(staging->LockRect((D3DCUBEMAP_FACES)face, 0, &locked, nullptr, 0), D3D_OK);
    *static_cast<uint8_t*>(locked.pBits) = (uint8_t)(face * 40);
    staging->UnlockRect((D3DCUBEMAP_FACES)face, 0);
  }
  EXPECT_EQ(m_device->UpdateTexture(staging, cube), D3D_OK);
  // The source must be the system-memory texture, so swapping the pair is refused.
  EXPECT_EQ(m_device->UpdateTexture(cube, staging), D3DERR_INVALIDCALL);  // wrong direction
  IDirect3DTexture9* flat = nullptr;
  ASSERT_EQ(m_device->CreateTexture(1, 1, 1, 0, D3DFMT_A8, D3DPOOL_DEFAULT, &flat, nullptr), D3D_OK);
  // Source and destination must be the same resource type, so a cube cannot feed a 2D texture.
  EXPECT_EQ(m_device->UpdateTexture(staging, flat), D3DERR_INVALIDCALL);  // cube into 2D
  flat->Release();
  cube->Release();
  staging->Release();
}

TEST_F(Resources, BuffersReadBackWhatWasWritten) {
  IDirect3DVertexBuffer9* vb = nullptr;
  // A buffer of length 0 is refused.
  EXPECT_EQ(m_device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_device->CreateVertexBuffer(48, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  void* data = nullptr;
  // Offset 0 with size 0 locks the whole 48 bytes.
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  for (int i = 0; i < 48; ++i) static_cast<uint8_t*>(data)[i] = (uint8_t)(i * 3);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  // Write-only usage does not stop a read-back here: the bytes i * 3 (up to 141) come back
  // unchanged.
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(static_cast<uint8_t*>(data)[i], (uint8_t)(i * 3));
  vb->Unlock();
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  // Offset 40 plus size 16 ends at 56, past the 48 bytes. The failed lock must also clear the out
  // pointer.
  EXPECT_EQ(vb->Lock(40, 16, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(data, nullptr);
  // Size 0 from offset 16 locks the remaining 32 bytes.
  ASSERT_EQ(vb->Lock(16, 0, &data, 0), D3D_OK);  // size 0: to the end
  vb->Unlock();
  D3DVERTEXBUFFER_DESC desc;
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 48u);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  vb->Release();
  IDirect3DIndexBuffer9* ib = nullptr;
  // Only the two index formats are accepted. The 12-byte size fits either.
  EXPECT_EQ(m_device->CreateIndexBuffer(12, 0, D3DFMT_A8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
  // Both widths are created and must report the format they were given.
  for (D3DFORMAT f : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
    ASSERT_EQ(m_device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, f, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
    D3DINDEXBUFFER_DESC idesc;
    ib->GetDesc(&idesc);
    EXPECT_EQ(idesc.Format, f);
    ib->Release();
  }
}

TEST_F(Resources, DeclarationsAreCheckedAndKept) {
  const D3DVERTEXELEMENT9 tbn[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                   {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                   {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                   {0, 36, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                   {0, 48, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(tbn, &decl), D3D_OK);
  UINT count = 0;
  // Asking with a null array yields the count including the end marker: five elements plus the end
  // marker make 6.
  decl->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 6u);
  D3DVERTEXELEMENT9 back[6];
  decl->GetDeclaration(back, &count);
  // Compares all six entries, end marker included, so the marker must be stored too.
  EXPECT_EQ(std::memcmp(back, tbn, sizeof tbn), 0);
  decl->Release();
  const D3DVERTEXELEMENT9 duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  // Two elements with the same usage and usage index are refused.
  EXPECT_EQ(m_device->CreateVertexDeclaration(duplicate, &decl), D3DERR_INVALIDCALL);
  // A hundred elements with no end marker. Each has a distinct usage index, so no duplicate can be
  // the reason for the refusal.
  std::vector<D3DVERTEXELEMENT9> endless(100, D3DVERTEXELEMENT9{0, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 0});
  for (BYTE i = 0; i < 100; ++i) endless[i].UsageIndex = i;
  EXPECT_EQ(m_device->CreateVertexDeclaration(endless.data(), &decl), D3DERR_INVALIDCALL);
}

// Ranges are checked against the buffers, so GL never reads outside them.
TEST_F(Resources, DrawRangesAreChecked) {
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  IDirect3DVertexBuffer9* vb = nullptr;
  // Four vertices of 12 bytes (one float3 each) and six 16-bit indices: two triangles sharing an
  // edge.
  ASSERT_EQ(m_device->CreateVertexBuffer(12 * 4, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(m_device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  void* p;
  ib->Lock(0, 0, &p, 0);
  const WORD indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no declaration
  m_device->SetVertexDeclaration(decl);
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no stream
  m_device->SetStreamSource(0, vb, 0, 12);
  m_device->SetIndices(ib);
  // A strip of 2 triangles from vertex 0 uses vertices 0 to 3, which exactly fills the buffer.
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // Starting at vertex 1, the same strip needs vertex 4, one past the end.
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  // 9 is outside the Direct3D 9 primitive types.
  EXPECT_EQ(m_device->DrawPrimitive((D3DPRIMITIVETYPE)9, 0, 1), D3DERR_INVALIDCALL);
  // Two triangles read indices 0 to 5, and the highest index, 3, is below the 4 vertices.
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  // Start index 3 plus 6 indices reaches 9, past the 6 stored.
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);  // past the indices
  // Base vertex 1 moves index 3 to vertex 4, past the buffer's 4 vertices.
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // base past the vertices
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);  // index 3 >= 3 vertices
  const float v[3][3] = {};
  const WORD bad[3] = {0, 1, 5};
  // Index 5 points past the 3 user vertices, so even user-pointer draws are range-checked.
  EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16, v, 12), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, v, 12), D3D_OK);
  // The UP draw left stream 0 and the indices unset, as Direct3D 9 does.
  IDirect3DVertexBuffer9* stream = vb;
  UINT offset, stride;
  m_device->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, nullptr);
  // The declaration is unbound before its release so the device holds nothing being freed.
  m_device->SetVertexDeclaration(nullptr);
  decl->Release();
  vb->Release();
  ib->Release();
}

TEST_F(Resources, RenderTargetDataNeedsMatchingSystemMemorySurface) {
  IDirect3DSurface9 *rt = nullptr, *ms = nullptr, *sys = nullptr, *small = nullptr;
  ASSERT_EQ(m_device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &rt, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateRenderTarget(32, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, FALSE, &ms, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), D3D_OK);
  EXPECT_EQ(m_device->GetRenderTargetData(rt, sys), D3D_OK);
  // A multisampled source cannot be read back directly.
  EXPECT_EQ(m_device->GetRenderTargetData(ms, sys), D3DERR_INVALIDCALL);
  // The destination must match the source size, so 16x16 for a 32x32 target is refused.
  EXPECT_EQ(m_device->GetRenderTargetData(rt, small), D3DERR_INVALIDCALL);
  // StretchRect resolves the multisampled target into the plain one, which is the way to read it.
  EXPECT_EQ(m_device->StretchRect(ms, nullptr, rt, nullptr, D3DTEXF_NONE), D3D_OK);
  D3DLOCKED_RECT locked;
  // The target was created with Lockable FALSE.
  EXPECT_EQ(rt->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // not lockable
  for (IDirect3DSurface9* s : {rt, ms, sys, small}) s->Release();
}

}  // namespace
