/*
 * Turns kmd text into a CFMesh and a CFMaterial. ParseKmd moves one KmdTextStream through the
 * sections in file order: the object's positions and faces, then file normals or computed face
 * normals, then an optional material and an optional texture section. Each section is reached by
 * searching for its keyword line, so text between sections is skipped, and a missing object
 * section leaves the mesh's positions and faces untouched. Without a texture section every corner
 * uses one zero texture pair. Tangent frames are built only when both the normals and the texture
 * coordinates came from the file.
 */
#include "kmd_mesh_builder.h"

#include <cmath>
#include <string>

#include "kmd_text_stream.h"

namespace {

constexpr float kColourScale = 0.003921569f;  // 1/255

struct Vec3 {
  float x, y, z;
};

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The unit vector, or the zero vector for a zero vector.
Vec3 Unit(const Vec3& a) {
  const float length = std::sqrt(Dot(a, a));
  return length > 0.0f ? Scale(a, 1.0f / length) : Vec3{0.0f, 0.0f, 0.0f};
}

// No bounds check: i must be below values.size() / 3.
Vec3 At(const std::vector<float>& values, uint32_t i) { return {values[3 * i], values[3 * i + 1], values[3 * i + 2]}; }

void Put(std::vector<float>& values, uint32_t i, const Vec3& v) {
  values[3 * i] = v.x;
  values[3 * i + 1] = v.y;
  values[3 * i + 2] = v.z;
}

void AddTo(std::vector<float>& values, uint32_t i, const Vec3& v) {
  values[3 * i] += v.x;
  values[3 * i + 1] += v.y;
  values[3 * i + 2] += v.z;
}

// Three numbers and their separators take at least six bytes (five for the last), so a count the
// rest of the text cannot hold is refused before anything is allocated for it.
bool Fits(const KmdTextStream& s, uint32_t triples) { return triples <= (s.Remaining() + 1) / 6; }

// On a failed number, out stays sized for count triples with only part of them read.
bool ReadTriples(KmdTextStream& s, uint32_t count, std::vector<float>& out) {
  // With 11 bytes left, exactly "1 2 3 4 5 6", (11 + 1) / 6 = 2 triples fit, so a count of 3 is
  // refused.
  if (!Fits(s, count)) return false;
  out.resize(static_cast<size_t>(count) * 3);
  for (float& value : out) {
    if (!s.ReadFloat(&value)) return false;
  }
  return true;
}

// count faces of three 1-based numbers in 1 .. limit, stored 0-based.
bool ReadCorners(KmdTextStream& s, uint32_t count, uint32_t limit, std::vector<uint32_t>& out) {
  if (!Fits(s, count)) return false;
  out.resize(static_cast<size_t>(count) * 3);
  for (uint32_t& index : out) {
    uint32_t number = 0;
    // With limit 4, corner 4 becomes index 3, while corner 0 or 5 fails the whole read.
    if (!s.ReadUnsigned(&number) || number < 1 || number > limit) return false;
    index = number - 1;
  }
  return true;
}

// "None" keeps the default; otherwise count floats, each times scale.
bool ReadEntry(KmdTextStream& s, float* values, int count, float scale) {
  // The word "None" is consumed and the values keep what they held.
  if (s.TakeWord("None")) return true;
  for (int i = 0; i < count; ++i) {
    if (!s.ReadFloat(&values[i])) return false;
    // With kColourScale a colour value of 255 becomes about 1.0; shininess and the fourth ambient
    // value use a scale of 1.
    values[i] *= scale;
  }
  return true;
}

bool ReadTextureName(KmdTextStream& s, MaterialTextureSlot& slot) {
  std::string word;
  if (!s.ReadWord(&word)) return false;
  // A longer name is cut to sizeof(slot.path) - 1 characters; "None" leaves the slot's path
  // untouched.
  if (word != "None") word.copy(slot.path, sizeof(slot.path) - 1);
  return true;
}

// After "Material:": one skipped line, then eight entries, each of the first seven followed by the
// rest of its line and one more line.
bool ParseMaterial(KmdTextStream& s, MaterialData& m) {
  s.SkipLines(1);
  const auto next = [&s] {
    s.SkipRestOfLine();
    s.SkipLines(1);
  };
  if (!ReadEntry(s, m.diffuse, 3, kColourScale)) return false;
  next();
  if (!ReadEntry(s, m.ambient, 3, kColourScale)) return false;
  next();
  if (!ReadEntry(s, m.specular, 3, kColourScale)) return false;
  next();
  if (!ReadEntry(s, &m.shininess, 1, 1.0f)) return false;
  next();
  // The fifth entry lands in ambient[3], unscaled, not in a field of its own.
  if (!ReadEntry(s, &m.ambient[3], 1, 1.0f)) return false;
  next();
  // The three texture names fill slots 0, 2 and 1, in that order.
  if (!ReadTextureName(s, m.textures[0])) return false;
  next();
  if (!ReadTextureName(s, m.textures[2])) return false;
  next();
  return ReadTextureName(s, m.textures[1]);
}

// After "New Texture:": T texture vertices (u, v, w; v flipped, w dropped) and the face corners'
// texture vertex numbers. The face count must be the mesh's.
bool ParseTextureSection(KmdTextStream& s, CFMesh* mesh) {
  if (!s.FindLine("numtverts numtvfaces")) return false;
  uint32_t count = 0, faces = 0;
  // A face count other than the mesh's fails, because texCoordIndices is read for faceCount faces
  // and later walked alongside positionIndices.
  if (!s.ReadUnsigned(&count) || !s.ReadUnsigned(&faces) || faces != mesh->faceCount) return false;
  s.SkipRestOfLine();
  s.SkipLines(1);
  if (!Fits(s, count)) return false;
  mesh->texCoords.resize(static_cast<size_t>(count) * 2);
  for (uint32_t i = 0; i < count; ++i) {
    float u = 0.0f, v = 0.0f, w = 0.0f;
    if (!s.ReadFloat(&u) || !s.ReadFloat(&v) || !s.ReadFloat(&w)) return false;
    mesh->texCoords[2 * i] = u;
    // v is flipped, so 0.25 is stored as 0.75; w is read only to move past it.
    mesh->texCoords[2 * i + 1] = 1.0f - v;
  }
  s.SkipRestOfLine();
  s.SkipLines(2);
  // Texture corner numbers are checked against count, so with no texture vertices any face fails.
  return ReadCorners(s, mesh->faceCount, count, mesh->texCoordIndices);
}

}  // namespace

bool ParseKmd(const char* text, size_t size, CFMesh* mesh, CFMaterial* material) {
  KmdTextStream s(text, size);
  // Both lines are needed; otherwise the mesh keeps whatever positions and faces it held.
  if (s.FindLine("New object") && s.FindLine("numverts numfaces")) {
    uint32_t vertices = 0, faces = 0;
    if (!s.ReadUnsigned(&vertices) || !s.ReadUnsigned(&faces)) return false;
    s.SkipRestOfLine();
    s.SkipLines(1);
    if (!ReadTriples(s, vertices, mesh->positions)) return false;
    s.SkipRestOfLine();
    // Moves past the end of the last vertex line and two more lines to reach the face list.
    s.SkipLines(2);
    if (!ReadCorners(s, faces, vertices, mesh->positionIndices)) return false;
    mesh->faceCount = faces;
  }

  // When neither line exists the stream reaches its end, so no material or texture section is
  // found afterwards.
  const bool fileNormals = s.FindEitherLine("Smooth normals:", "end mesh") == 1;
  if (fileNormals) {
    // One normal per position, so the normals can share the position indices.
    if (!ReadTriples(s, static_cast<uint32_t>(mesh->positions.size() / 3), mesh->normals)) return false;
    mesh->normalIndices = mesh->positionIndices;
  } else {
    ComputeFaceNormals(mesh);
  }

  // A texture section found first means the material is never read.
  int section = s.FindEitherLine("Material:", "New Texture:");
  if (section == 1) {
    if (!ParseMaterial(s, material->data)) return false;
    // After a material only a texture section is looked for.
    section = s.FindLine("New Texture:") ? 2 : 0;
  }
  const bool textured = section == 2;
  if (textured) {
    if (!ParseTextureSection(s, mesh)) return false;
  } else {
    // Every corner points at the single (0, 0) pair, keeping texCoordIndices as long as
    // positionIndices.
    mesh->texCoords.assign(2, 0.0f);
    mesh->texCoordIndices.assign(mesh->positionIndices.size(), 0);
  }
  // Tangent frames index normals by vertex, which holds only for file normals; computed normals
  // are one per face.
  if (fileNormals && textured) ComputeTangentFrames(mesh);
  return true;
}

void ComputeFaceNormals(CFMesh* mesh) {
  mesh->normals.resize(static_cast<size_t>(mesh->faceCount) * 3);
  mesh->normalIndices.resize(static_cast<size_t>(mesh->faceCount) * 3);
  for (uint32_t f = 0; f < mesh->faceCount; ++f) {
    const uint32_t* corner = &mesh->positionIndices[3 * f];
    const Vec3 p0 = At(mesh->positions, corner[0]), p1 = At(mesh->positions, corner[1]),
               p2 = At(mesh->positions, corner[2]);
    // For p0 = (1,0,0), p1 = (0,0,0), p2 = (0,1,0) the normal is (1,0,0) x (0,1,0) = (0,0,1).
    Put(mesh->normals, f, Unit(Cross(Sub(p0, p1), Sub(p2, p1))));
    // All three corners of face f use normal f.
    for (int k = 0; k < 3; ++k) mesh->normalIndices[3 * f + k] = f;
  }
}

void ComputeTangentFrames(CFMesh* mesh) {
  const uint32_t vertices = static_cast<uint32_t>(mesh->positions.size() / 3);
  std::vector<float> tangentSums(mesh->positions.size(), 0.0f), binormalSums(mesh->positions.size(), 0.0f);
  const std::vector<float>& uv = mesh->texCoords;
  for (uint32_t f = 0; f < mesh->faceCount; ++f) {
    const uint32_t* i = &mesh->positionIndices[3 * f];
    const uint32_t* j = &mesh->texCoordIndices[3 * f];
    const Vec3 e1 = Sub(At(mesh->positions, i[1]), At(mesh->positions, i[0]));
    const Vec3 e2 = Sub(At(mesh->positions, i[2]), At(mesh->positions, i[0]));
    const float s1 = uv[2 * j[1]] - uv[2 * j[0]], s2 = uv[2 * j[2]] - uv[2 * j[0]];
    const float t1 = uv[2 * j[1] + 1] - uv[2 * j[0] + 1], t2 = uv[2 * j[2] + 1] - uv[2 * j[0] + 1];
    // Collinear texture coordinates give d = 0; r = 1 then keeps the unscaled edge combination
    // instead of dividing by zero.
    const float d = s1 * t2 - s2 * t1;
    const float r = d == 0.0f ? 1.0f : 1.0f / d;
    const Vec3 tangent = Scale(Sub(Scale(e1, t2), Scale(e2, t1)), r);
    const Vec3 binormal = Scale(Sub(Scale(e2, s1), Scale(e1, s2)), r);
    // Each face adds its vectors to all three of its vertices, so a shared vertex sums the faces
    // around it.
    for (int k = 0; k < 3; ++k) {
      AddTo(tangentSums, i[k], tangent);
      AddTo(binormalSums, i[k], binormal);
    }
  }
  mesh->tangents.resize(mesh->positions.size());
  mesh->binormals.resize(mesh->positions.size());
  for (uint32_t v = 0; v < vertices; ++v) {
    const Vec3 n = At(mesh->normals, v), sumT = At(tangentSums, v), sumB = At(binormalSums, v);
    // Removes the normal's part before normalising: with n = (0,0,1) and sumT = (2,0,1), t =
    // (1,0,0).
    const Vec3 t = Unit(Sub(sumT, Scale(n, Dot(n, sumT))));
    // The binormal loses its parts along both n and t; a vertex in no face gets zero vectors from
    // Unit.
    const Vec3 b = Unit(Sub(Sub(sumB, Scale(n, Dot(n, sumB))), Scale(t, Dot(t, sumB))));
    Put(mesh->tangents, v, t);
    Put(mesh->binormals, v, b);
  }
}
