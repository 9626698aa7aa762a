// Parsing of kmd text into a mesh and a material, and the vectors derived from it.
#pragma once

#include <cstddef>

#include "CFMaterial.h"
#include "CFMesh.h"

// Fills the mesh and the material from the text; false when the text is malformed. Throws
// std::bad_alloc when memory runs out.
bool ParseKmd(const char* text, size_t size, CFMesh* mesh, CFMaterial* material);

// One unit normal per face, (p0 - p1) x (p2 - p1); a face of zero area gets the zero vector.
void ComputeFaceNormals(CFMesh* mesh);
// A tangent and a binormal per vertex, from the file's normals and the texture coordinates.
void ComputeTangentFrames(CFMesh* mesh);
