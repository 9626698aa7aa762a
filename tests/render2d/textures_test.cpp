// Textures on the device: raw data stored as B, G, R, A, format codes, creation failures and
// their entries, Map and Unmap byte order, and image files read from an archive and drawn.
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <d3d9.h>
#include <kvr_d3d9_host.h>

#include "render2d_fixture.h"

namespace {

void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

// The stored level-0 pixels of a texture, as the device holds them (32-bit values).
std::vector<uint32_t> Stored(IKvrRendererTestHooks* hooks, IRenderer::ITexture2D* texture, uint32_t w, uint32_t h) {
  IDirect3DTexture9* d3d = hooks->GetD3DTexture(texture);
  std::vector<uint32_t> out;
  D3DLOCKED_RECT locked = {};
  if (!d3d || FAILED(d3d->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return out;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
      out.push_back(p);
    }
  d3d->UnlockRect(0);
  return out;
}

// The image file as the one entry of an archive, opened through the core's file system and
// loaded without a description.
class ImageFiles : public Render2D {
 protected:
  void LoadFromArchive(const std::string& name, const std::string& bytes, IRenderer::ITexture2D** texture) {
    const std::string archive = WriteArchive("images.zip", {{name, bytes}});
    IFile* file = nullptr;
    ASSERT_GE(files->Open((archive + ";" + name).c_str(), &file), 0);
    ASSERT_NE(file, nullptr);
    const ImageFileSource source = {nullptr, file};
    EXPECT_EQ(renderer->CreateTexturesFromFileData(1, &source, texture), S_OK);
    file->Release();
    ASSERT_NE(*texture, nullptr);
  }
};

TEST_F(Render2D, RawPixelsAreStoredBlueFirstAndMapHandsThemBackAsRgba) {
  // Blue and white given as 32-bit values 0x00FF0000 / 0x00FFFFFF (bytes R, G, B, A).
  const uint32_t pixels[4] = {0x00FF0000, 0x00FFFFFF, 0x00FFFFFF, 0x00FF0000};
  const Texture2DDesc desc = {2, 2, 1, 5};
  const Texture2DLevelData level = {const_cast<uint32_t*>(pixels), 8};
  IRenderer::ITexture2D* texture = nullptr;
  ASSERT_EQ(renderer->CreateTextures(1, &desc, &level, &texture), S_OK);
  EXPECT_EQ(Stored(hooks, texture, 2, 2), (std::vector<uint32_t>{0x000000FF, 0x00FFFFFF, 0x00FFFFFF, 0x000000FF}));

  Texture2DDesc info = {};
  EXPECT_EQ(texture->GetDesc(&info), S_OK);
  EXPECT_EQ(info.width, 2u);
  EXPECT_EQ(info.format, 5u);
  EXPECT_EQ(texture->GetInfo(&info), S_OK);
  EXPECT_EQ(info.mipLevels, 1u);

  // Read: the caller sees R, G, B, A; Unmap leaves the stored bytes as they were.
  Texture2DLevelData mapped = {};
  ASSERT_EQ(texture->Map(0, 0, &mapped), S_OK);
  EXPECT_EQ(static_cast<uint32_t*>(mapped.pixels)[0], 0x00FF0000u);
  EXPECT_EQ(texture->Unmap(0), S_OK);
  EXPECT_EQ(Stored(hooks, texture, 2, 2)[0], 0x000000FFu);
  // Write R, G, B, A: stored as B, G, R, A.
  ASSERT_EQ(texture->Map(0, 1, &mapped), S_OK);
  const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(mapped.pixels, rgba, 4);
  EXPECT_EQ(texture->Unmap(0), S_OK);
  EXPECT_EQ(Stored(hooks, texture, 2, 2)[0], 0x44112233u);
  // Unmap without Map, or of another level, is refused without touching memory.
  EXPECT_EQ(texture->Unmap(0), D3DERR_INVALIDCALL);
  ASSERT_EQ(texture->Map(0, 2, &mapped), S_OK);
  EXPECT_EQ(texture->Map(0, 2, &mapped), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->Unmap(1), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->Unmap(0), S_OK);
  EXPECT_EQ(Stored(hooks, texture, 2, 2)[0], 0x44112233u);
  texture->Release();
}

TEST_F(Render2D, CodesOutsideTheTableGiveNullAndTheOthersAreStillCreated) {
  const Texture2DDesc descs[] = {{4, 4, 1, 0}, {0, 4, 0xFFFFFFFFu, 1}, {8, 2, 1, 13}, {8, 8, 0, 7}};
  IRenderer::ITexture2D* out[4] = {};
  EXPECT_EQ(renderer->CreateTextures(4, descs, nullptr, out), E_FAIL);
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(out[2], nullptr);
  EXPECT_EQ(log.Count("begin 3 failure to create 4 textures"), 2);
  ASSERT_NE(out[1], nullptr);
  ASSERT_NE(out[3], nullptr);
  Texture2DDesc desc = {};
  out[1]->GetDesc(&desc);
  EXPECT_EQ(desc.width, 1u);      // width 0 is created and stored as 1
  EXPECT_EQ(desc.mipLevels, 3u);  // 0xFFFFFFFF: the created chain of 1 x 4
  out[3]->GetDesc(&desc);
  EXPECT_EQ(desc.mipLevels, 0u);
  EXPECT_EQ(desc.format, 7u);
  out[1]->Release();
  out[3]->Release();
}

TEST_F(Render2D, EveryMipLevelIsCopiedWithItsOwnSize) {
  // 4 x 4 with its chain of 3; each level's rows are its own width, behind a wider pitch.
  std::vector<uint8_t> levels[3];
  Texture2DLevelData data[3];
  for (int j = 0; j < 3; ++j) {
    const uint32_t side = 4u >> j, pitch = 64;
    levels[j].assign(pitch * side, 0xEE);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side * 4; ++x) levels[j][y * pitch + x] = uint8_t(16 * j + x);
    data[j] = {levels[j].data(), pitch};
  }
  const Texture2DDesc desc = {4, 4, 0, 5};
  IRenderer::ITexture2D* texture = nullptr;
  ASSERT_EQ(renderer->CreateTextures(1, &desc, data, &texture), S_OK);
  for (uint32_t j = 0; j < 3; ++j) {
    Texture2DLevelData mapped = {};
    ASSERT_EQ(texture->Map(j, 0, &mapped), S_OK);
    const uint8_t* row = static_cast<const uint8_t*>(mapped.pixels) + mapped.pitch * ((4u >> j) - 1);
    for (uint32_t x = 0; x < (4u >> j) * 4; ++x) EXPECT_EQ(row[x], uint8_t(16 * j + x)) << j << " " << x;
    EXPECT_EQ(texture->Unmap(j), S_OK);
  }
  texture->Release();
}

TEST_F(Render2D, DeviceFailuresOfCreationAreReportedPerTexture) {
  const Texture2DDesc descs[2] = {{4, 4, 1, 5}, {4, 4, 1, 5}};
  IRenderer::ITexture2D* out[2] = {};
  KvrD3D9InjectResult("CreateTexture", E_OUTOFMEMORY);
  EXPECT_EQ(renderer->CreateTextures(2, descs, nullptr, out), E_OUTOFMEMORY);
  EXPECT_EQ(out[0], nullptr);
  ASSERT_NE(out[1], nullptr);
  EXPECT_GE(log.Find("begin 3 failure to create texture 0"), 0);
  out[1]->Release();
}

TEST_F(Render2D, FormatCodesRoundTripThroughTheirDirect3DFormats) {
  for (uint32_t code = 1; code <= 12; ++code) {
    const Texture2DDesc desc = {8, 8, 1, code};
    IRenderer::ITexture2D* texture = nullptr;
    ASSERT_EQ(renderer->CreateTextures(1, &desc, nullptr, &texture), S_OK) << code;
    Texture2DDesc info = {};
    EXPECT_EQ(texture->GetInfo(&info), S_OK);
    EXPECT_EQ(info.format, code);
    texture->Release();
  }
}

TEST_F(ImageFiles, PngFromAnArchiveIsDrawnTexelForTexel) {
  const int w = 64, h = 32;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 8), p[2] = uint8_t((x * y) & 0xFF), p[3] = 255;
    }
  std::string png;
  ASSERT_NE(stbi_write_png_to_func(AppendBytes, &png, w, h, 4, rgba.data(), w * 4), 0);
  IRenderer::ITexture2D* texture = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadFromArchive("picture.png", png, &texture));
  Texture2DDesc desc = {};
  texture->GetDesc(&desc);
  EXPECT_EQ(desc.width, 64u);
  EXPECT_EQ(desc.height, 32u);
  EXPECT_EQ(desc.mipLevels, 1u);
  EXPECT_EQ(desc.format, 5u);

  const IRenderer::Sprite2DRecord record = {{1, 1, 1, 1, 10, 20, 0, nullptr}, texture, 1, 0, w, h, 0, 0, nullptr};
  ASSERT_EQ(renderer->DrawTextures(1, &record, nullptr), S_OK);
  const std::vector<uint32_t> frame = ReadBack();
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      const uint32_t expected = 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
      if (!Near(At(frame, 10 + x, 20 + y), expected, 1) && wrong++ < 5)
        ADD_FAILURE() << x << "," << y << " " << Hex(At(frame, 10 + x, 20 + y)) << " " << Hex(expected);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(At(frame, 9, 20), 0xFF000000u);
  EXPECT_EQ(At(frame, 74, 51), 0xFF000000u);
  EXPECT_EQ(At(frame, 73, 52), 0xFF000000u);
  texture->Release();
}

// A JPEG has no alpha (X8R8G8B8, code 0); drawn with alpha a in the modulate pass its texels
// count as alpha 1, so it blends with min(1, 2a).
TEST_F(ImageFiles, JpegDrawnWithAlphaBlendsAtTwiceThatAlpha) {
  const int w = 16, h = 16;
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 120, rgb[i + 2] = 40;
  std::string jpeg;
  ASSERT_NE(stbi_write_jpg_to_func(AppendBytes, &jpeg, w, h, 3, rgb.data(), 100), 0);
  IRenderer::ITexture2D* texture = nullptr;
  ASSERT_NO_FATAL_FAILURE(LoadFromArchive("bg.jpg", jpeg, &texture));
  Texture2DDesc desc = {};
  texture->GetDesc(&desc);
  EXPECT_EQ(desc.format, 0u);

  const IRenderer::Sprite2DRecord records[] = {
      {{1, 1, 1, 0.25f, 100, 100, 0, nullptr}, texture, 1, 0, w, h, 0, 0, nullptr},
      {{1, 1, 1, 0.75f, 200, 100, 0, nullptr}, texture, 0, 0, w, h, 0, 0, nullptr}};
  ASSERT_EQ(renderer->DrawTextures(2, records, nullptr), S_OK);
  const std::vector<uint32_t> frame = ReadBack();
  EXPECT_TRUE(Near(At(frame, 108, 108), 0xFF643C14u, 3)) << Hex(At(frame, 108, 108));  // half of (200,120,40)
  EXPECT_TRUE(Near(At(frame, 208, 108), 0xFFC87828u, 3)) << Hex(At(frame, 208, 108));  // min(1, 1.5): opaque
  texture->Release();
}

TEST_F(Render2D, BadImageDataAndClosedStreamsGiveNullAndTheEntry) {
  const std::string archive = WriteArchive("images.zip", {{"broken.png", "not an image"}});
  IFile* file = nullptr;
  ASSERT_GE(files->Open((archive + ";broken.png").c_str(), &file), 0);
  const ImageFileSource sources[] = {{nullptr, file}, {nullptr, nullptr}};
  IRenderer::ITexture2D* out[2] = {};
  EXPECT_LT(renderer->CreateTexturesFromFileData(2, sources, out), 0);
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(out[1], nullptr);
  int entries = 0;
  for (const std::string& line : log.lines) entries += line.rfind("begin 3 failure to create texture ", 0) == 0;
  EXPECT_EQ(entries, 2);
  file->Release();
}

}  // namespace
