// The kmd mesh reader over cubes built by the fixture builders.
#include <gtest/gtest.h>

#include <cmath>

#include <IFMaterial.h>
#include <IFMesh.h>

#include "C_KMD_FileFormat.h"
#include "doubles.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

// Holds one load's result, the transfer and the mesh and material copied out of it. The transfer
// is released in the destructor or when Load reuses the holder, so it stays alive for the whole
// test.
struct Loaded {
  // Starts as a failure code, so a holder that never went through Load cannot pass an S_OK check.
  HRESULT result = E_UNEXPECTED;
  IFileTransfer* transfer = nullptr;
  MeshData mesh = {};
  MaterialData material = {};
  ~Loaded() {
    if (transfer != nullptr) transfer->Release();
  }
};

// Releases any earlier transfer first, so one holder can load twice, as MaterialBlock and
// TangentFrameOfATriangle do. The reader has no logger and is released at once; the transfer is
// still read after that. A loaded file must hold a mesh item first and a material item second.
void Load(const std::string& text, Loaded* out) {
  if (out->transfer != nullptr) out->transfer->Release();
  out->transfer = nullptr;
  C_KMD_FileFormat* reader = new C_KMD_FileFormat(nullptr);
  MemoryFile file(text, "cube.kmd");
  out->result = reader->Load(&file, &out->transfer);
  reader->Release();
  // On failure, mesh and material keep whatever an earlier load wrote, so failing tests check only
  // result and transfer.
  if (out->result != S_OK) return;
  // Eight characters hold "kmd" and its terminator.
  char name[8];
  out->transfer->GetName(name);
  EXPECT_STREQ(name, "kmd");
  FileTransferItem* items = nullptr;
  // An ASSERT in a void helper returns from Load only, not from the test that called it.
  ASSERT_EQ(out->transfer->GetItems(&items), S_OK);
  EXPECT_EQ(items[0].kind, RESOURCE_KIND_MESH);
  EXPECT_EQ(items[1].kind, RESOURCE_KIND_MATERIAL);
  ItemAs<IFMesh>(out->transfer, 0, IID_IFMesh)->GetData(&out->mesh);
  ItemAs<IFMaterial>(out->transfer, 1, IID_IFMaterial)->GetData(&out->material);
}

// Because of the defaults, most tests get a cube with no material block and CRLF line ends.
KmdOptions Options(bool smooth, bool textured, bool material = false, bool crlf = true) {
  KmdOptions o;
  o.smoothNormals = smooth;
  o.textured = textured;
  o.material = material;
  o.crlf = crlf;
  return o;
}

// A null array gives an empty vector, so comparing it with an expected list fails instead of
// reading through null.
std::vector<uint32_t> Stream(const uint32_t* data, uint32_t count) {
  return data == nullptr ? std::vector<uint32_t>() : std::vector<uint32_t>(data, data + count);
}

// Euclidean length of a three-float vector, used to check that tangents and binormals are unit
// length.
float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Runs all four combinations of flat or smooth normals and untextured or textured cubes.
TEST(Kmd, CubeVariants) {
  for (bool smooth : {false, true}) {
    for (bool textured : {false, true}) {
      SCOPED_TRACE(testing::Message() << "smooth " << smooth << " textured " << textured);
      Loaded l;
      Load(CubeKmd(Options(smooth, textured)), &l);
      ASSERT_EQ(l.result, S_OK);
      const MeshData& m = l.mesh;
      EXPECT_EQ(m.positionCount, 8u);
      EXPECT_EQ(m.faceCount, 12u);
      EXPECT_EQ(m.indexCount, 36u);
      ASSERT_NE(m.positions, nullptr);
      EXPECT_EQ(m.positions[6][0], 1.0f);
      EXPECT_EQ(m.positions[6][2], 1.0f);
      // The first face is "1 3 2".
      EXPECT_EQ(Stream(m.positionIndices, 3), (std::vector<uint32_t>{0, 2, 1}));
      // Smooth normals give one normal per position, and each corner's normal index equals its
      // position index.
      if (smooth) {
        EXPECT_EQ(m.normalCount, 8u);
        EXPECT_EQ(Stream(m.normalIndices, 36), Stream(m.positionIndices, 36));
      } else {
        // Flat normals give one per face, so corner i uses normal i / 3; for example, corner 7
        // belongs to face 2.
        EXPECT_EQ(m.normalCount, 12u);
        for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(m.normalIndices[i], i / 3);
        // Face 0 (1 3 2) lies in z = -1: (p0 - p1) x (p2 - p1) is (0, 0, 4).
        EXPECT_FLOAT_EQ(m.normals[0][2], 1.0f);
      }
      // Both texture faces read here are written one-based in the file and come back zero-based.
      if (textured) {
        EXPECT_EQ(m.texCoordCount, 4u);
        EXPECT_EQ(m.texCoords[3][0], 0.25f);  // given as 0.25 0.75 0
        // The second texture coordinate is given as 0.75 and comes back as 1 - 0.75 = 0.25.
        EXPECT_EQ(m.texCoords[3][1], 0.25f);
        EXPECT_EQ(Stream(m.texCoordIndices, 6), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
      } else {
        // Without texture data, every corner shares a single texture coordinate at index 0.
        EXPECT_EQ(m.texCoordCount, 1u);
        EXPECT_EQ(Stream(m.texCoordIndices, 36), std::vector<uint32_t>(36, 0));
      }
      // Tangents and binormals exist only when both flags are set, with one pair per position.
      if (smooth && textured) {
        ASSERT_NE(m.tangents, nullptr);
        ASSERT_NE(m.binormals, nullptr);
        for (uint32_t v = 0; v < 8; ++v) {
          EXPECT_NEAR(Length(m.tangents[v]), 1.0f, 1e-5f) << v;
          EXPECT_NEAR(Length(m.binormals[v]), 1.0f, 1e-5f) << v;
        }
      } else {
        EXPECT_EQ(m.tangents, nullptr);
        EXPECT_EQ(m.binormals, nullptr);
      }
    }
  }
}

// With the material block on, only the line ends differ between the two files. The 24 floats are
// the eight tangents of three components each.
TEST(Kmd, LfAndCrlfFilesGiveTheSameMeshAndMaterial) {
  Loaded crlf, lf;
  Load(CubeKmd(Options(true, true, true, true)), &crlf);
  Load(CubeKmd(Options(true, true, true, false)), &lf);
  ASSERT_EQ(crlf.result, S_OK);
  ASSERT_EQ(lf.result, S_OK);
  EXPECT_EQ(Stream(lf.mesh.positionIndices, 36), Stream(crlf.mesh.positionIndices, 36));
  EXPECT_EQ(Stream(lf.mesh.texCoordIndices, 36), Stream(crlf.mesh.texCoordIndices, 36));
  EXPECT_EQ(std::vector<float>(&lf.mesh.tangents[0][0], &lf.mesh.tangents[0][0] + 24),
            std::vector<float>(&crlf.mesh.tangents[0][0], &crlf.mesh.tangents[0][0] + 24));
  // Compares the material data byte for byte, including the texture path buffers.
  EXPECT_EQ(std::memcmp(&lf.material, &crlf.material, sizeof(MaterialData)), 0);
  EXPECT_EQ(lf.mesh.normalCount, 8u);
}

TEST(Kmd, MaterialBlock) {
  Loaded l;
  Load(CubeKmd(Options(false, false, true)), &l);
  ASSERT_EQ(l.result, S_OK);
  const MaterialData& m = l.material;
  EXPECT_EQ(std::vector<float>(m.diffuse, m.diffuse + 3), std::vector<float>(3, 1.0f));  // "None"
  EXPECT_EQ(m.ambient[0], 1.0f);                                                        // 255 128 0
  // Colour bytes are divided by 255: 128 / 255 = 0.50196081.
  EXPECT_FLOAT_EQ(m.ambient[1], 0.50196081f);
  EXPECT_EQ(m.ambient[2], 0.0f);
  EXPECT_EQ(m.ambient[3], 0.5f);
  EXPECT_FLOAT_EQ(m.specular[2], 1.0f);
  EXPECT_EQ(m.specular[0], 0.0f);
  EXPECT_EQ(m.shininess, 20.0f);
  EXPECT_STREQ(m.textures[0].path, "cube.png");
  EXPECT_STREQ(m.textures[2].path, "");  // "None"
  EXPECT_STREQ(m.textures[1].path, "cube_specular.png");
  // The lighting model number is taken as written in the block.
  EXPECT_EQ(m.lightingModel, 2);

  // Replaces only the four letters of the "None" that precedes the diffuse line. The search
  // pattern depends on the default CRLF line ends.
  std::string diffuseGiven = CubeKmd(Options(false, false, true));
  diffuseGiven.replace(diffuseGiven.find("None\r\ndiffuse"), 4, "255 128 0");
  // Reuses the holder; Load releases the first transfer before reading the new file.
  Load(diffuseGiven, &l);
  ASSERT_EQ(l.result, S_OK);
  EXPECT_EQ(l.material.diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(l.material.diffuse[1], 0.50196081f);
  EXPECT_EQ(l.material.diffuse[2], 0.0f);
}

// Plain text with no section keywords loads as an empty mesh. It still gets one default texture
// coordinate and a diffuse red of 1.
TEST(Kmd, TextWithoutKeywordsIsAnEmptyMesh) {
  Loaded l;
  Load("just some text\nwithout any section\n", &l);
  ASSERT_EQ(l.result, S_OK);
  EXPECT_EQ(l.mesh.positionCount, 0u);
  EXPECT_EQ(l.mesh.faceCount, 0u);
  EXPECT_EQ(l.mesh.texCoordCount, 1u);
  EXPECT_EQ(l.material.diffuse[0], 1.0f);
}

struct BadCase {
  const char* what;
  std::string text;
};

// If the pattern is missing, the EXPECT marks the fixture as changed and the text is returned
// unedited.
std::string Edited(const KmdOptions& o, const std::string& from, const std::string& to) {
  std::string text = CubeKmd(o);
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Kmd, MalformedFilesFail) {
  const KmdOptions tex = Options(true, true, true);
  // Appends a texture section whose count line holds words instead of numbers.
  const std::string noTexCounts = CubeKmd(Options(false, false)) + "New Texture:\r\nno counts here\r\n";
  // The 1431655766 faces need 4294967298 indices, just over 2^32, so a 32-bit product would wrap
  // to 2. The long word has 64 characters. The last case cuts the file just before the face "2 7
  // 6".
  const BadCase cases[] = {
      {"empty file", ""},
      {"TF one less than F", Edited(tex, "4 12", "4 11")},
      {"New Texture: without numtverts numtvfaces", noTexCounts},
      {"face index 0", Edited(tex, "1 3 2", "0 3 2")},
      {"face index above V", Edited(tex, "1 3 2", "1 9 2")},
      {"negative face index", Edited(tex, "1 3 2", "-1 3 2")},
      {"texture index above T", Edited(tex, "1 2 3\r\n1 3 4\r\n1 2 3\r\n", "1 2 5\r\n1 3 4\r\n1 2 3\r\n")},
      {"V larger than the data", Edited(tex, "8 12", "4000000000 12")},
      {"F larger than the data", Edited(tex, "8 12", "8 1431655766")},
      {"T larger than the data", Edited(tex, "4 12", "99999999 12")},
      {"count that overflows", Edited(tex, "8 12", "99999999999 12")},
      {"unparsable vertex", Edited(tex, "-1 -1 -1", "-1 x -1")},
      {"unparsable normal", Edited(tex, "Smooth normals:\r\n", "Smooth normals:\r\nfoo ")},
      {"word longer than 63", Edited(tex, "cube.png", std::string(64, 'w'))},
      {"data ends inside the faces", CubeKmd(tex).substr(0, CubeKmd(tex).find("2 7 6"))},
  };
  // Every case must fail with E_FAIL and leave the transfer pointer null.
  for (const BadCase& c : cases) {
    Loaded l;
    Load(c.text, &l);
    EXPECT_EQ(l.result, E_FAIL) << c.what;
    EXPECT_EQ(l.transfer, nullptr) << c.what;
  }
}

TEST(Kmd, LongKeywordSearchLinesDoNotMatchOrStopTheSearch) {
  // A line of 200 '=' characters comes before the cube. The sections after it must still be found.
  const std::string text = std::string(200, '=') + "\r\n" + CubeKmd(Options(false, true));
  Loaded l;
  Load(text, &l);
  ASSERT_EQ(l.result, S_OK);
  EXPECT_EQ(l.mesh.faceCount, 12u);
  EXPECT_EQ(l.mesh.texCoordCount, 4u);
}

}  // namespace

namespace {

// One triangle in z = 0 whose texture axes run along x and y: tangent (1, 0, 0), binormal (0, 1, 0).
// The second file gives all three corners the same texture vertex (d = 0, so r = 1).
TEST(Kmd, TangentFrameOfATriangle) {
  // Positions (0,0,0), (1,0,0) and (0,1,0) with +z smooth normals. With the second texture
  // coordinate turned to 1 - v, the texture vertices become (0,0), (1,0) and (0,1), matching x and
  // y. The text stops at the texture faces, so each load appends one face line.
  const std::string head =
      "New object\nnumverts numfaces\n3 1\nVertices:\n0 0 0\n1 0 0\n0 1 0\n\nFaces:\n1 2 3\n"
      "Smooth normals:\n0 0 1\n0 0 1\n0 0 1\nend mesh\nNew Texture:\nnumtverts numtvfaces\n3 1\nTexture vertices:\n"
      "0 1 0\n1 1 0\n0 0 0\n\nTexture faces:\n";
  Loaded l;
  // Each corner takes its own texture vertex.
  Load(head + "1 2 3\n", &l);
  ASSERT_EQ(l.result, S_OK);
  ASSERT_NE(l.mesh.tangents, nullptr);
  for (uint32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(std::vector<float>(l.mesh.tangents[v], l.mesh.tangents[v] + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(l.mesh.binormals[v], l.mesh.binormals[v] + 3), (std::vector<float>{0, 1, 0}));
  }
  // All three corners share texture vertex 1, so the triangle has no texture area.
  Load(head + "1 1 1\n", &l);
  ASSERT_EQ(l.result, S_OK);
  for (uint32_t v = 0; v < 3; ++v) {
    EXPECT_FALSE(std::isnan(l.mesh.tangents[v][0]));
    EXPECT_EQ(l.mesh.tangents[v][2], 0.0f);  // (e1 t2 - e2 t1) r = 0, projected and kept finite
  }
}

}  // namespace
