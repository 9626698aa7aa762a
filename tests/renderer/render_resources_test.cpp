// Meshes, materials and vector images of the renderer on the real device through the real core
// (offscreen): vertex and index bytes read back from the buffers the renderer made, failures
// injected into the Direct3D layer with their entries, and images from kvg files loaded by the
// file formats plugin.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <IFMesh.h>
#include <IFVectorImg.h>
#include <IFileTransfer.h>
#include <d3d9.h>
#include <kvr_d3d9_host.h>

#include "ff_fixtures.h"
#include "render2d_fixture.h"

namespace {

// Adds buffer readback helpers to the Render2D fixture; the renderer, hooks, log, files,
// WriteArchive and MakeTexture that the tests below use are not declared here, so they come from
// that base.
class RenderResources : public Render2D {
 protected:
  // The bytes of a vertex or index buffer.
  template <typename Buffer>
  static std::vector<uint8_t> Bytes(Buffer* buffer) {
    void* bits = nullptr;
    std::vector<uint8_t> bytes;
    // Offset 0 with size 0 locks the whole buffer in Direct3D 9, and read-only is enough because
    // the bytes are only copied out.
    EXPECT_EQ(buffer->Lock(0, 0, &bits, D3DLOCK_READONLY), S_OK);
    // Size resolves to the vertex or index overload from the template type, so the copy covers the
    // buffer's full described size.
    bytes.assign(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + Size(buffer));
    buffer->Unlock();
    return bytes;
  }
  static UINT Size(IDirect3DVertexBuffer9* buffer) {
    // The description starts zeroed, so the size reads 0 unless GetDesc fills it in.
    D3DVERTEXBUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    return desc.Size;
  }
  static UINT Size(IDirect3DIndexBuffer9* buffer) {
    // The description starts zeroed in the same way as the vertex buffer overload.
    D3DINDEXBUFFER_DESC desc = {};
    buffer->GetDesc(&desc);
    return desc.Size;
  }
  static float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    float f;
    // Copying the four bytes avoids an unaligned or type-punned read; the offset must leave four
    // bytes inside the vector.
    std::memcpy(&f, &bytes[offset], 4);
    return f;
  }
  // Entries at level 3 with their message, and the description line of the last one.
  int Entries(const std::string& message) const { return log.Count("begin 3 " + message); }

  KvrVectorImageParts Parts(IRenderer::IVectorImage* image) {
    KvrVectorImageParts parts = {};
    // The image's buffers, index buffer and batch table come back through the test hooks into a
    // record that starts zeroed.
    EXPECT_EQ(hooks->GetVectorImageParts(image, &parts), S_OK);
    return parts;
  }
};

// Six elements per array, element e of attribute a holding 100 a + 10 e + component.
std::vector<float> Elements(int attribute, int floats) {
  std::vector<float> out;
  // For attribute 4 with three floats, element 2 holds 420, 421 and 422; the vector holds 6 ×
  // floats values in all.
  for (int e = 0; e < 6; ++e)
    for (int c = 0; c < floats; ++c) out.push_back(100.0f * attribute + 10.0f * e + c);
  return out;
}

// A primitive record with every unused byte zero.
VectorPrimitive Record(int32_t kind) {
  VectorPrimitive p;
  // The memset goes through void* so it can clear the whole record whatever its members are, and
  // kind is set after it so it is not wiped.
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.kind = kind;
  return p;
}

// A vector image item of the test's own shapes.
class ShapesItem : public IFVectorImg {
 public:
  explicit ShapesItem(std::vector<VectorShape> shapes) : shapes_(std::move(shapes)) {}
  // The item answers only IUnknown and IFVectorImg, and it adds a reference on success. The out
  // pointer is cleared first, so a refusal leaves it null.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IFVectorImg)) return E_NOINTERFACE;
    *out = static_cast<IFVectorImg*>(this);
    AddRef();
    return S_OK;
  }
  // The count only moves and never deletes, because the items live on the test's stack; the
  // transfer test expects the count back at 1 once the renderer lets go.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetShapeCount(int32_t* count) override {
    *count = static_cast<int32_t>(shapes_.size());
    return S_OK;
  }
  HRESULT GetShapes(VectorShape** out) override {
    *out = shapes_.empty() ? nullptr : shapes_.data();
    return S_OK;
  }
  // The item has no groups, so every image built from it has shapes only.
  HRESULT GetGroupCount(int32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetGroups(VectorGroup** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT HitTest(const float*, const float*, float*, uint32_t*) override { return S_FALSE; }
  // Starts at 1 for the test's own reference.
  ULONG refs = 1;

 private:
  std::vector<VectorShape> shapes_;
};

// A transfer of the test's own items, in order.
class ItemsTransfer : public IFileTransfer {
 public:
  explicit ItemsTransfer(std::vector<FileTransferItem> items) : items_(std::move(items)) {}
  // Every interface is refused, so the renderer can use this transfer only through its
  // IFileTransfer methods.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts, because the transfer is a stack object that is never deleted.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // The items array stays valid while the transfer lives; GetCount gives its length.
  HRESULT GetItems(FileTransferItem** out) override {
    *out = items_.data();
    return S_OK;
  }
  HRESULT GetKindCount(ResourceKind kind, int32_t* count) override {
    *count = 0;
    // A bool adds as 0 or 1, so this counts the items of the asked kind.
    for (const FileTransferItem& item : items_) *count += item.kind == kind;
    return S_OK;
  }
  HRESULT GetCount(int32_t* count) override {
    *count = static_cast<int32_t>(items_.size());
    return S_OK;
  }
  HRESULT GetName(char* buffer) override {
    // The name is written as empty, so the buffer must hold at least one char.
    buffer[0] = 0;
    return S_OK;
  }

 private:
  std::vector<FileTransferItem> items_;
};

}  // namespace

TEST_F(RenderResources, MeshCornersTakeEachAttributeThroughItsStream) {
  // The element e of attribute a starts at 100 a + 10 e, so each float read back names the
  // attribute and the element it came from.
  const std::vector<float> positions = Elements(1, 3), tangents = Elements(2, 3), binormals = Elements(3, 3),
                           normals = Elements(4, 3), texCoords = Elements(5, 2);
  // Seven indices: two whole triangles; the seventh (out of range) is never read or checked.
  const uint32_t positionIndices[] = {0, 1, 2, 3, 4, 2, 99}, normalIndices[] = {5, 4, 3, 2, 1, 0, 99},
                 texIndices[] = {0, 0, 0, 1, 1, 1, 99};
  // Stream 0 indexes the positions, stream 1 the tangent frame and the normals, and stream 2 the
  // texture coordinates, as chosen by the stream number passed after each array.
  const uint32_t* streams[] = {positionIndices, normalIndices, texIndices};
  // Each stream may address six elements, which is the length of every array Elements builds.
  const uint32_t counts[] = {6, 6, 6};
  IRenderer::IMesh* mesh = nullptr;
  // Seven indices give 7 / 3 = 2 whole triangles, so six corners are built.
  ASSERT_EQ(renderer->CreateMeshTexTBN(streams, counts, 7, positions.data(), 0, tangents.data(), 1, binormals.data(),
                                       1, normals.data(), 1, texCoords.data(), 2, &mesh),
            S_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  uint32_t triangles = 0, layout = 0;
  ASSERT_EQ(hooks->GetMeshBuffer(mesh, &buffer, &triangles, &layout), S_OK);
  EXPECT_EQ(triangles, 2u);
  EXPECT_EQ(layout, 3u);
  // Each corner is 56 bytes: four three-float attributes at 0, 12, 24 and 36, and two texture
  // floats at 48.
  ASSERT_EQ(Size(buffer), 6u * 56u);
  const std::vector<uint8_t> bytes = Bytes(buffer);
  // Corner v takes element positionIndices[v] for its position, normalIndices[v] for its frame and
  // normal, and texIndices[v] for its texture coordinates.
  for (size_t v = 0; v < 6; ++v) {
    const size_t at = v * 56;
    // Position, tangent, binormal, normal (at 36, after the tangent frame's other two), then
    // texture coordinates.
    EXPECT_EQ(FloatAt(bytes, at), 100.0f + 10.0f * positionIndices[v]) << v;
    // The tangent takes stream 1, so corner 0 reads element 5 and expects 200 + 50 = 250.
    EXPECT_EQ(FloatAt(bytes, at + 12), 200.0f + 10.0f * normalIndices[v]) << v;
    EXPECT_EQ(FloatAt(bytes, at + 24), 300.0f + 10.0f * normalIndices[v]) << v;
    // Offset 8 into the normal is its third float, so component 2 adds 2; for corner 0 that gives
    // 400 + 50 + 2 = 452.
    EXPECT_EQ(FloatAt(bytes, at + 36 + 8), 400.0f + 10.0f * normalIndices[v] + 2) << v;
    // Offset 4 is the second texture float; corner 3 uses element 1 and expects 500 + 10 + 1 =
    // 511.
    EXPECT_EQ(FloatAt(bytes, at + 48 + 4), 500.0f + 10.0f * texIndices[v] + 1) << v;
  }
  mesh->Release();
  // A successful build and release writes nothing to the log.
  EXPECT_TRUE(log.lines.empty());

  // The other layouts: vertex size and kind.
  const struct {
    uint32_t layout, bytes;
  } layouts[] = {{0, 12}, {1, 20}, {2, 32}};
  for (const auto& l : layouts) {
    HRESULT hr = E_FAIL;
    // Six indices give the same two triangles as the seven above.
    if (l.layout == 0) hr = renderer->CreateMeshPure(streams, counts, 6, positions.data(), 0, &mesh);
    if (l.layout == 1)
      hr = renderer->CreateMeshTextured_1VB(streams, counts, 6, positions.data(), 0, texCoords.data(), 2, &mesh);
    if (l.layout == 2)
      hr = renderer->CreateMeshTexNormal(streams, counts, 6, positions.data(), 0, normals.data(), 1,
                                         texCoords.data(), 2, &mesh);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(hooks->GetMeshBuffer(mesh, &buffer, &triangles, &layout), S_OK);
    EXPECT_EQ(layout, l.layout);
    EXPECT_EQ(Size(buffer), 6 * l.bytes);
    // 3 * l.bytes is the first float of vertex 3, whose position index is 3, so every layout
    // expects 100 + 30 = 130.
    EXPECT_EQ(FloatAt(Bytes(buffer), 3 * l.bytes), 130.0f);  // vertex 3: position element 3
    mesh->Release();
  }
}

TEST_F(RenderResources, MeshesFromAKmdFilesItems) {
  ff_fixtures::KmdOptions options;
  options.smoothNormals = true;
  options.textured = true;
  // The archive path, then ';', then an entry name selects one file inside the zip for Load.
  const std::string zip = WriteArchive("meshes.zip", {{"box.kmd", ff_fixtures::CubeKmd(options)}});
  IFileTransfer* transfer = nullptr;
  ASSERT_EQ(files->Load((zip + ";box.kmd").c_str(), &transfer), S_OK);
  FileTransferItem* items = nullptr;
  ASSERT_EQ(transfer->GetItems(&items), S_OK);
  IFMesh* item = nullptr;
  // The archive holds one entry, so item 0 is the cube's mesh.
  ASSERT_EQ(items[0].object->QueryInterface(IID_IFMesh, reinterpret_cast<void**>(&item)), S_OK);
  MeshData data = {};
  ASSERT_EQ(item->GetData(&data), S_OK);
  // Streams and counts as the scenes plugin passes them.
  const uint32_t* streams[] = {data.positionIndices, data.normalIndices, data.texCoordIndices};
  const uint32_t counts[] = {data.positionCount, data.normalCount, data.texCoordCount};
  IRenderer::IMesh* mesh = nullptr;
  // Each row array is passed from its first row as one flat float array; stream numbers 0, 1 and 2
  // tie the attributes to their own index arrays.
  ASSERT_EQ(renderer->CreateMeshTexNormal(streams, counts, data.indexCount, data.positions[0], 0, data.normals[0], 1,
                                          data.texCoords[0], 2, &mesh),
            S_OK);
  IDirect3DVertexBuffer9* buffer = nullptr;
  uint32_t triangles = 0, layout = 0;
  ASSERT_EQ(hooks->GetMeshBuffer(mesh, &buffer, &triangles, &layout), S_OK);
  // One triangle comes from each face the item reports.
  EXPECT_EQ(triangles, data.faceCount);
  const std::vector<uint8_t> bytes = Bytes(buffer);
  // Layout 2 stores one 32-byte vertex per index of the item.
  ASSERT_EQ(bytes.size(), size_t{data.indexCount} * 32);
  // Every seventh corner is sampled. Position y is at 4, normal z at 20 and texture u at 24, each
  // checked against the item's own arrays through its index streams.
  for (uint32_t corner = 0; corner < data.indexCount; corner += 7) {
    EXPECT_EQ(FloatAt(bytes, corner * 32 + 4), data.positions[data.positionIndices[corner]][1]) << corner;
    EXPECT_EQ(FloatAt(bytes, corner * 32 + 20), data.normals[data.normalIndices[corner]][2]) << corner;
    EXPECT_EQ(FloatAt(bytes, corner * 32 + 24), data.texCoords[data.texCoordIndices[corner]][0]) << corner;
  }
  mesh->Release();
  item->Release();
  transfer->Release();
}

TEST_F(RenderResources, MeshesRefuseDataThatPointsPastItsArrays) {
  const std::vector<float> positions = Elements(1, 3);
  // The last index of bad is 6, which equals the stream's count of six and so is one past the last
  // valid element.
  const uint32_t good[] = {0, 1, 2}, bad[] = {0, 1, 6};
  const uint32_t* badStreams[] = {bad, good, good};
  // Stream 1 is null; the positions read stream 0 unless a case points them elsewhere.
  const uint32_t* goodStreams[] = {good, nullptr, good};
  const uint32_t counts[] = {6, 6, 6};
  // The non-null sentinel shows that a refusal writes null to the out pointer.
  IRenderer::IMesh* mesh = reinterpret_cast<IRenderer::IMesh*>(1);
  // An index at the count, a stream number past the three streams, a missing stream or array.
  EXPECT_EQ(renderer->CreateMeshPure(badStreams, counts, 3, positions.data(), 0, &mesh), E_INVALIDARG);
  EXPECT_EQ(mesh, nullptr);
  // Stream number 3 is past the three streams.
  EXPECT_EQ(renderer->CreateMeshPure(goodStreams, counts, 3, positions.data(), 3, &mesh), E_INVALIDARG);
  // Stream 1 is the null one.
  EXPECT_EQ(renderer->CreateMeshPure(goodStreams, counts, 3, positions.data(), 1, &mesh), E_INVALIDARG);
  EXPECT_EQ(renderer->CreateMeshPure(goodStreams, counts, 3, nullptr, 0, &mesh), E_INVALIDARG);
  EXPECT_EQ(mesh, nullptr);
  // Each of the four refusals writes exactly one level-3 entry.
  EXPECT_EQ(Entries("invalid mesh data"), 4);

  // No whole triangle asks for an empty buffer: the device refuses, the mesh stays out without one.
  ASSERT_EQ(renderer->CreateMeshPure(goodStreams, counts, 2, positions.data(), 0, &mesh), D3DERR_INVALIDCALL);
  ASSERT_NE(mesh, nullptr);
  // The sentinels 1 and 9 show that the hook overwrites them with a null buffer and zero
  // triangles.
  IDirect3DVertexBuffer9* buffer = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
  uint32_t triangles = 9, layout = 9;
  EXPECT_EQ(hooks->GetMeshBuffer(mesh, &buffer, &triangles, &layout), S_OK);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(triangles, 0u);
  mesh->Release();
  const int entry = log.Find("begin 3 failure to create vertex buffer");
  ASSERT_GE(entry, 0);
  // The line after the entry's begin line names the source file that wrote it.
  EXPECT_EQ(log.lines[entry + 1], "line file: src/RenderSystemPlugin/mesh.cpp");

  for (const char* method : {"IDirect3DVertexBuffer9::Lock", "IDirect3DVertexBuffer9::Unlock"}) {
    // The named Direct3D call is made to fail with this code; each failing build still returns a
    // mesh, which must be released.
    KvrD3D9InjectResult(method, D3DERR_INVALIDCALL);
    EXPECT_EQ(renderer->CreateMeshPure(goodStreams, counts, 3, positions.data(), 0, &mesh), D3DERR_INVALIDCALL);
    ASSERT_NE(mesh, nullptr);
    mesh->Release();
  }
  // One entry for each injected call.
  EXPECT_EQ(Entries("failure to lock vertex buffer"), 1);
  EXPECT_EQ(Entries("failure to unlock vertex buffer"), 1);
}

TEST_F(RenderResources, StandardMaterialsHoldTheirValuesAndSlots) {
  IRenderer::IStandardMaterial* material = nullptr;
  ASSERT_EQ(renderer->CreateStandardMaterial(&material), S_OK);
  KvrStandardMaterialValues v = {};
  ASSERT_EQ(hooks->ReadStandardMaterial(material, &v), S_OK);
  EXPECT_EQ(v.lightingModel, 0);
  EXPECT_EQ(v.normalTechnique, 0);
  EXPECT_EQ(v.parallaxTechnique, 0);
  EXPECT_EQ(std::vector<float>(v.ambient, v.ambient + 4), std::vector<float>(4, 1.0f));
  EXPECT_EQ(std::vector<float>(v.diffuse, v.diffuse + 3), std::vector<float>(3, 1.0f));
  EXPECT_EQ(std::vector<float>(v.specular, v.specular + 3), std::vector<float>(3, 1.0f));
  EXPECT_EQ(v.shininess, 1.0f);
  for (IUnknown* slot : v.textures) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(v.heightDeltaScale, 1.0f);
  EXPECT_EQ(v.heightScale, 1.0f);
  // The filter reads 2 by default; turning on anisotropic filtering below makes it 3, and turning
  // it off again restores 2.
  EXPECT_EQ(v.texFilter, 2u);
  EXPECT_EQ(v.alphaTest, 0u);
  EXPECT_EQ(v.alphaRef, 127u);
  EXPECT_EQ(v.alphaFunc, 5u);
  EXPECT_EQ(v.receiveShadows, 0);

  const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f}, diffuse[3] = {0.5f, 0.6f, 0.7f}, specular[3] = {0, 0, 1};
  EXPECT_EQ(material->SetLightingModel(2), S_OK);
  EXPECT_EQ(material->SetNormalTechnique(7), S_OK);  // out of range values are kept as they are
  EXPECT_EQ(material->SetParallaxTechnique(1), S_OK);
  EXPECT_EQ(material->SetAmbient(ambient), S_OK);
  EXPECT_EQ(material->SetDiffuse(diffuse), S_OK);
  EXPECT_EQ(material->SetSpecular(specular), S_OK);
  EXPECT_EQ(material->SetShininess(10.0f), S_OK);
  EXPECT_EQ(material->SetHeightDeltaScale(0.25f), S_OK);
  EXPECT_EQ(material->SetHeightScale(3.0f), S_OK);
  EXPECT_EQ(material->SetAnisotropicFilter(true), S_OK);
  ASSERT_EQ(hooks->ReadStandardMaterial(material, &v), S_OK);
  // Turning on anisotropic filtering sets the filter to 3.
  EXPECT_EQ(v.texFilter, 3u);
  EXPECT_EQ(material->SetAnisotropicFilter(false), S_OK);
  EXPECT_EQ(material->SetAlphaTest(true), S_OK);
  EXPECT_EQ(material->SetReceiveShadows(true), S_OK);
  ASSERT_EQ(hooks->ReadStandardMaterial(material, &v), S_OK);
  EXPECT_EQ(v.lightingModel, 2);
  EXPECT_EQ(v.normalTechnique, 7);
  EXPECT_EQ(v.parallaxTechnique, 1);
  EXPECT_EQ(std::vector<float>(v.ambient, v.ambient + 4), std::vector<float>(ambient, ambient + 4));
  EXPECT_EQ(std::vector<float>(v.diffuse, v.diffuse + 3), std::vector<float>(diffuse, diffuse + 3));
  EXPECT_EQ(std::vector<float>(v.specular, v.specular + 3), std::vector<float>(specular, specular + 3));
  EXPECT_EQ(v.shininess, 10.0f);
  EXPECT_EQ(v.heightDeltaScale, 0.25f);
  EXPECT_EQ(v.heightScale, 3.0f);
  EXPECT_EQ(v.texFilter, 2u);
  EXPECT_EQ(v.alphaTest, 1u);
  EXPECT_EQ(v.receiveShadows, 1);

  // Slots hold a reference to the material texture; the same one twice keeps one reference,
  // null lets it go.
  IRenderer::IMaterialTexture* slot = nullptr;
  ASSERT_EQ(renderer->CreateMaterialTexture2(&slot), S_OK);
  // Setting the same texture twice must leave the material with a single reference to it.
  EXPECT_EQ(material->SetSpecularTexture(slot), S_OK);
  EXPECT_EQ(material->SetSpecularTexture(slot), S_OK);
  ASSERT_EQ(hooks->ReadStandardMaterial(material, &v), S_OK);
  // Slot 1 of the texture array holds the specular texture.
  EXPECT_EQ(v.textures[1], static_cast<IUnknown*>(slot));
  // AddRef returns the new count: the test's reference, the material's and this probe make 3. The
  // Release right after undoes the probe.
  EXPECT_EQ(slot->AddRef(), 3u);
  slot->Release();
  EXPECT_EQ(material->SetSpecularTexture(nullptr), S_OK);
  // After clearing, only the test's reference and the probe remain.
  EXPECT_EQ(slot->AddRef(), 2u);
  slot->Release();
  EXPECT_EQ(material->SetHeightTexture(slot), S_OK);
  material->Release();  // releases its slots
  // Release returns 0 once both the material and the test have let go.
  EXPECT_EQ(slot->Release(), 0u);

  void* out = nullptr;
  ASSERT_EQ(renderer->CreateStandardMaterial(&material), S_OK);
  // A standard material does not answer as a material texture.
  EXPECT_EQ(material->QueryInterface(IID_IRenderer_IMaterialTexture, &out), E_NOINTERFACE);
  // QueryInterface hands back the material itself with one more reference, so it is released twice
  // below.
  EXPECT_EQ(material->QueryInterface(IID_IRenderer_IStandardMaterial, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(material));
  material->Release();
  material->Release();
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(RenderResources, MaterialTexturesHoldOneOfTheRenderersTextures) {
  // A 2 × 2 texture made by the renderer through the fixture.
  IRenderer::ITexture2D* texture = MakeTexture(2, 2, {0, 0, 0, 0});
  ASSERT_NE(texture, nullptr);
  for (int kind = 0; kind < 2; ++kind) {
    IRenderer::IMaterialTexture* slot = nullptr;
    // Both creation calls are checked: kind 0 uses CreateMaterialTexture and kind 1 uses
    // CreateMaterialTexture2.
    ASSERT_EQ(kind ? renderer->CreateMaterialTexture2(&slot) : renderer->CreateMaterialTexture(&slot), S_OK);
    // A new slot holds no texture.
    EXPECT_EQ(hooks->GetMaterialTextureTexture(slot), nullptr);
    EXPECT_EQ(slot->SetTexture(texture), S_OK);
    EXPECT_EQ(slot->SetTexture(texture), S_OK);
    EXPECT_EQ(hooks->GetMaterialTextureTexture(slot), texture);
    // The count is 3: the test's reference, the slot's single one and the probe.
    EXPECT_EQ(texture->AddRef(), 3u);
    texture->Release();
    EXPECT_EQ(slot->SetTexture(nullptr), S_OK);
    EXPECT_EQ(texture->AddRef(), 2u);
    texture->Release();
    // A texture object the renderer did not make is refused, and the slot keeps what it had.
    EXPECT_EQ(slot->SetTexture(texture), S_OK);
    IRenderer::ITexture2D* target = nullptr;
    ASSERT_EQ(hooks->CreateTargetTexture(4, 4, 1, D3DFMT_A8R8G8B8, &target), S_OK);
    // The target texture made through the hooks is refused with E_INVALIDARG.
    EXPECT_EQ(slot->SetTexture(target), E_INVALIDARG);
    EXPECT_EQ(hooks->GetMaterialTextureTexture(slot), texture);
    target->Release();
    // Releasing the slot gives back its texture reference, and the slot's own count reaches 0.
    EXPECT_EQ(slot->Release(), 0u);
  }
  // Every slot has dropped its reference, so the test's release is the last one.
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(RenderResources, VectorImagesFillTheirBuffersOnce) {
  IRenderer::IVectorImage* image = nullptr;
  // Zero primitives with a null array is accepted and gives an image without any buffers or
  // batches.
  ASSERT_EQ(renderer->CreateVectorImage(0, nullptr, &image), S_OK);
  KvrVectorImageParts parts = Parts(image);
  EXPECT_EQ(parts.points, nullptr);
  EXPECT_EQ(parts.lines, nullptr);
  EXPECT_EQ(parts.bezier, nullptr);
  EXPECT_EQ(parts.indices, nullptr);
  EXPECT_EQ(parts.batchCount, 0u);
  image->Release();

  // A red point, a green closed triangle outline, a blue filled square and a Bezier arch.
  const VectorPoint2D triangle[] = {{0, 0}, {10, 0}, {10, 10}}, square[] = {{20, 0}, {30, 0}, {30, 10}, {20, 10}};
  // The four records start zeroed with kind 0, which is the kind the point keeps.
  std::vector<VectorPrimitive> primitives(4, Record(0));
  primitives[0].point = {5, 6, 1, 0, 0, 0.5f};
  primitives[1] = Record(VECTOR_PRIMITIVE_POLYLINE);
  // Three points with the closed flag set give three segments.
  primitives[1].polyline = {3, triangle, 0, 1, 0, 1, 0.0f};
  primitives[2] = Record(VECTOR_PRIMITIVE_POLYGON);
  primitives[2].polygon = {4, square, 0, 0, 1};
  primitives[3] = Record(VECTOR_PRIMITIVE_BEZIER);
  // Four control points of three floats each, copied into the record's fixed array.
  const float controls[4][3] = {{0, 0, 1}, {1, 2, 1}, {3, 2, 1}, {4, 0, 1}};
  std::memcpy(primitives[3].bezier.controls, controls, sizeof controls);
  ASSERT_EQ(renderer->CreateVectorImage(4, primitives.data(), &image), S_OK);
  parts = Parts(image);
  ASSERT_NE(parts.points, nullptr);
  ASSERT_NE(parts.lines, nullptr);
  ASSERT_NE(parts.bezier, nullptr);
  ASSERT_NE(parts.indices, nullptr);
  // One point of 16 bytes: three floats, then a colour at 12.
  EXPECT_EQ(Size(parts.points), 16u);
  // The triangle's three vertices, then the square's four, at 12 bytes each: two floats and a
  // colour at 8.
  EXPECT_EQ(Size(parts.lines), 7u * 12u);
  // The curve is sampled at 128 vertices of 16 bytes each.
  EXPECT_EQ(Size(parts.bezier), 128u * 16u);
  D3DINDEXBUFFER_DESC indexDesc = {};
  parts.indices->GetDesc(&indexDesc);
  EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
  // Six indices for the outline's three segments, six for the square's two triangles, and 254 for
  // the curve's 127 segments, at 2 bytes each in 16-bit format.
  EXPECT_EQ(indexDesc.Size, (6u + 6u + 254u) * 2u);
  ASSERT_EQ(parts.batchCount, 4u);
  // Each row is kind, base vertex, vertex count, start index and primitive count. In the index
  // buffer the outline uses indices 0 to 5, the square 6 to 11, and the curve starts at 12.
  const std::vector<std::vector<uint32_t>> batches = {{0, 0, 1, 0, 0}, {1, 0, 3, 0, 3}, {4, 3, 4, 6, 2},
                                                      {2, 0, 128, 12, 127}};
  for (uint32_t b = 0; b < 4; ++b) {
    const VectorImageBatch& batch = parts.batches[b];
    EXPECT_EQ((std::vector<uint32_t>{batch.kind, batch.base_vertex, batch.vertex_count, batch.start_index,
                                     batch.primitive_count}),
              batches[b])
        << b;
  }
  // Colours with alpha 255; the point keeps its depth.
  const std::vector<uint8_t> point = Bytes(parts.points), lines = Bytes(parts.lines);
  // The third float of the point vertex is its depth.
  EXPECT_EQ(FloatAt(point, 8), 0.5f);
  uint32_t colour = 0;
  std::memcpy(&colour, &point[12], 4);
  // The colour components 1, 0, 0 become red with alpha 255.
  EXPECT_EQ(colour, 0xFFFF0000u);
  std::memcpy(&colour, &lines[8], 4);
  EXPECT_EQ(colour, 0xFF00FF00u);
  std::memcpy(&colour, &lines[3 * 12 + 8], 4);
  // Vertex 3 of the lines buffer is the square's first.
  EXPECT_EQ(colour, 0xFF0000FFu);
  image->Release();
  EXPECT_TRUE(log.lines.empty());

  // A primitive of more than 65535 vertices needs 32-bit indices.
  std::vector<VectorPoint2D> many(40000);
  // x rises by one at each point while y alternates between 0 and 1.
  for (size_t i = 0; i < many.size(); ++i) many[i] = {float(i), float(i % 2)};
  VectorPrimitive band = Record(VECTOR_PRIMITIVE_POLYLINE);
  // Open, with width 2, so the polyline is drawn as triangles.
  band.polyline = {40000, many.data(), 1, 1, 1, 0, 2.0f};
  ASSERT_EQ(renderer->CreateVectorImage(1, &band, &image), S_OK);
  parts = Parts(image);
  parts.indices->GetDesc(&indexDesc);
  EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX32);
  // 2 × 40000 − 2 = 79998 triangles, each of three 4-byte indices.
  EXPECT_EQ(indexDesc.Size, (2u * 40000u - 2u) * 3u * 4u);
  image->Release();
}

TEST_F(RenderResources, VectorImageFailuresAreReportedAndLeaveTheImageOut) {
  const VectorPoint2D square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A filled square and a curve whose controls are all zero.
  VectorPrimitive records[2] = {Record(VECTOR_PRIMITIVE_POLYGON), Record(VECTOR_PRIMITIVE_BEZIER)};
  records[0].polygon = {4, square, 1, 1, 1};
  const struct {
    const char* method;
    const char* message;
  } cases[] = {
      {"CreateVertexBuffer", "failure to create vertex buffer for vector image lines and polygons"},
      {"IDirect3DVertexBuffer9::Lock", "failure to lock vertex buffer for vector image lines and polygons"},
      {"IDirect3DVertexBuffer9::Unlock", "failure to unlock vertex buffer for vector image lines and polygons"},
      {"CreateIndexBuffer", "failure to create index buffer for vector image"},
      {"IDirect3DIndexBuffer9::Lock", "failure to create index buffer for vector image"},
  };
  for (const auto& c : cases) {
    // The log is cleared so that each case counts only its own entry.
    log.lines.clear();
    KvrD3D9InjectResult(c.method, D3DERR_OUTOFVIDEOMEMORY);
    IRenderer::IVectorImage* image = nullptr;
    EXPECT_EQ(renderer->CreateVectorImage(2, records, &image), D3DERR_OUTOFVIDEOMEMORY) << c.method;
    // Even on failure the image object is handed back and must be released.
    ASSERT_NE(image, nullptr) << c.method;
    image->Release();
    EXPECT_EQ(Entries(c.message), 1) << c.method;
  }

  // A drawable polyline without its points, or records without an array, are refused outright.
  VectorPrimitive missing = Record(VECTOR_PRIMITIVE_POLYLINE);
  // A count of 2 with a null point array.
  missing.polyline.count = 2;
  IRenderer::IVectorImage* image = reinterpret_cast<IRenderer::IVectorImage*>(1);
  EXPECT_EQ(renderer->CreateVectorImage(1, &missing, &image), E_INVALIDARG);
  EXPECT_EQ(image, nullptr);
  // A count of 3 with no record array.
  EXPECT_EQ(renderer->CreateVectorImage(3, nullptr, &image), E_INVALIDARG);
  // Each of the two refusals writes one entry.
  EXPECT_EQ(Entries("invalid vector image primitives"), 2);
}

TEST_F(RenderResources, VectorImagesFromAKvgFileAndFromItems) {
  // Four control points of three floats.
  const float curve[12] = {0, 0, 1, 1, 2, 1, 3, 2, 1, 4, 0, 1};
  const std::string kvg = ff_fixtures::KvgBuilder()
                              .Header(5)
                              .Point(0xFF0000, 0.5f, 1, 2)
                              .Polyline(0x00FF00, 0.0f, {0, 0, 10, 0, 10, 10})
                              .Polygon(0x0000FF, {0, 0, 10, 0, 10, 10})
                              .Curve(0xFFFFFF, 2.0f, curve)
                              .Byte(7)
                              .Bytes();
  const std::string zip = WriteArchive("images.zip", {{"image.kvg", kvg}});
  IFileTransfer* transfer = nullptr;
  ASSERT_EQ(files->Load((zip + ";image.kvg").c_str(), &transfer), S_OK);
  IRenderer::IVectorImage* image = nullptr;
  // A null selection takes every vector image item; the one file gives one image.
  ASSERT_EQ(renderer->CreateVectorImagesFromTransfer(transfer, nullptr, &image), S_OK);
  transfer->Release();
  ASSERT_NE(image, nullptr);
  const KvrVectorImageParts parts = Parts(image);
  ASSERT_EQ(parts.batchCount, 4u);
  EXPECT_EQ(parts.batches[0].kind, 0u);
  EXPECT_EQ(parts.batches[1].kind, 1u);
  EXPECT_EQ(parts.batches[2].kind, 4u);
  EXPECT_EQ(parts.batches[3].kind, 3u);
  // The point's size became its depth; the polyline is open (two segments).
  const std::vector<uint8_t> point = Bytes(parts.points);
  // The point was given x 1 and y 2 in the file.
  EXPECT_EQ(FloatAt(point, 0), 1.0f);
  EXPECT_EQ(FloatAt(point, 8), 0.5f);
  // Three points with no closing segment give two segments.
  EXPECT_EQ(parts.batches[1].primitive_count, 2u);
  image->Release();

  // Without a selection only the vector image items count, in item order; a failing item does
  // not stop the others and its code is the result. A shape never reads past its points.
  float points[4][3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
  // One polyline of three points, all within the four rows.
  ShapesItem good({{VECTOR_SHAPE_POLYLINE, 0xFFFFFF, 0.0f, 3, points}});
  // The second shape has kind 9, which is not a known shape kind.
  ShapesItem unknown({{VECTOR_SHAPE_POLYLINE, 0xFFFFFF, 0.0f, 3, points}, {9, 0, 0.0f, 1, points}});
  // A curve with only three points.
  ShapesItem shortCurve({{VECTOR_SHAPE_CURVE, 0xFFFFFF, 1.0f, 3, points}});
  ShapesItem empty({});
  // Item 0 has the texture kind, so without a selection images[0..3] come from items 1 to 4:
  // unknown, good, shortCurve and empty.
  ItemsTransfer items({{RESOURCE_KIND_TEXTURE, &good, 0, ""},
                       {RESOURCE_KIND_VECTOR_IMAGE, &unknown, 0, ""},
                       {RESOURCE_KIND_VECTOR_IMAGE, &good, 0, ""},
                       {RESOURCE_KIND_VECTOR_IMAGE, &shortCurve, 0, ""},
                       {RESOURCE_KIND_VECTOR_IMAGE, &empty, 0, ""}});
  IRenderer::IVectorImage* images[4] = {};
  // The failing items make the result E_FAIL, while good still yields its image.
  EXPECT_EQ(renderer->CreateVectorImagesFromTransfer(&items, nullptr, images), E_FAIL);
  EXPECT_EQ(images[0], nullptr);
  ASSERT_NE(images[1], nullptr);
  EXPECT_EQ(images[2], nullptr);
  EXPECT_EQ(images[3], nullptr);  // no shapes: S_OK and no image
  images[1]->Release();
  // Every item's count is back at 1, so the renderer released every reference it took.
  for (ShapesItem* item : {&good, &unknown, &shortCurve, &empty}) EXPECT_EQ(item->refs, 1u);

  // A selection takes the listed items whatever their kind; an index past them is refused.
  const uint32_t indices[] = {0, 7};
  const ItemIndexList list = {indices, 2};
  EXPECT_EQ(renderer->CreateVectorImagesFromTransfer(&items, &list, images), E_INVALIDARG);
  ASSERT_NE(images[0], nullptr);
  // The refused index leaves its place null.
  EXPECT_EQ(images[1], nullptr);
  images[0]->Release();
  EXPECT_EQ(Entries("vector image item index 7 out of range"), 1);
}
