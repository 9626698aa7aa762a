// Draw calls: Direct3D's validation (vertex and index ranges are checked against the buffers, so
// GL never reads outside them), then the lazily applied state, the program for the current
// shaders or fixed-function states, and the vertex input bound by semantic.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "device.h"
#include "layer_state.h"
#include "program.h"

namespace kvr_d3d9 {

namespace {

// Vertices the primitives consume: 4 triangles read 12 vertices as a list, or 6 as a strip or fan.
// Any other type gives 0.
uint64_t VertexCount(D3DPRIMITIVETYPE type, uint64_t primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

// Indexed by the Direct3D primitive value. Draw rejects types outside point list to triangle fan
// before this is reached, so slot 0 is never read.
GLenum GlPrimitive(D3DPRIMITIVETYPE type) {
  static const GLenum kModes[] = {0, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
  return kModes[type];
}

// Bytes one declaration element of this type occupies. D3DDECLTYPE_UNUSED and above give 0, so
// such an element adds nothing to Draw's range check.
UINT ElementBytes(BYTE type) {
  static const UINT kBytes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
  return type < D3DDECLTYPE_UNUSED ? kBytes[type] : 0;
}

struct GlAttribFormat {
  GLint size;
  GLenum type;
  GLboolean normalized;
};

// Size, GL type and normalization for glVertexAttribPointer. Any type not listed, including
// unknown ones, reads as four half floats.
GlAttribFormat AttribFormat(BYTE type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // GL's BGRA size swizzles the bytes of a D3DCOLOR, which holds blue in its lowest byte, into
    // red, green, blue, alpha order.
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    default: return {4, GL_HALF_FLOAT, GL_FALSE};
  }
}

// Gives the float's exact bit pattern, so state caches compare values by bits rather than by float
// equality.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float AsFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

// Indexed by the D3DCMP value, NEVER = 1 through ALWAYS = 8. Slot 0 and anything above 8 map to
// GL_ALWAYS.
GLenum CompareFunc(DWORD f) {
  static const GLenum kFuncs[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f <= 8 ? kFuncs[f] : GL_ALWAYS;
}

// Indexed by the D3DBLEND value 1 to 15. BOTHSRCALPHA (12) and BOTHINVSRCALPHA (13) give only
// their source factor, because ApplyRenderStates overrides their destination. Out-of-range values
// map to GL_ONE.
GLenum BlendFactor(DWORD b) {
  static const GLenum kFactors[] = {GL_ONE,
                                    GL_ZERO,
                                    GL_ONE,
                                    GL_SRC_COLOR,
                                    GL_ONE_MINUS_SRC_COLOR,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,
                                    GL_ONE_MINUS_DST_ALPHA,
                                    GL_DST_COLOR,
                                    GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_ALPHA_SATURATE,
                                    GL_SRC_ALPHA,
                                    GL_ONE_MINUS_SRC_ALPHA,
                                    GL_CONSTANT_COLOR,
                                    GL_ONE_MINUS_CONSTANT_COLOR};
  return b <= 15 ? kFactors[b] : GL_ONE;
}

// Indexed by the D3DBLENDOP value 1 to 5. Slot 0 and out-of-range values give additive blending.
GLenum BlendEquation(DWORD op) {
  static const GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return op <= 5 ? kOps[op] : GL_FUNC_ADD;
}

// Indexed by the D3DSTENCILOP value 1 to 8. Out-of-range values keep the stencil value.
GLenum StencilOp(DWORD op) {
  static const GLenum kOps[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return op <= 8 ? kOps[op] : GL_KEEP;
}

// D3DTADDRESS_WRAP and any unknown mode repeat.
GLint Wrap(DWORD address) {
  switch (address) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    // Mirror-once has no GL equivalent in this mapping and clamps to the edge like CLAMP.
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// A D3DCOLOR is alpha, red, green, blue from the high byte down. 0x80FF0000 gives red 1, green 0,
// blue 0 and alpha 128/255 ≈ 0.502.
void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Whether a stage argument or operation may read the texture factor (unknown selections read it).
bool ReadsTextureFactor(const FfpPixelKey& key) {
  // Only the active stages in key.count are scanned. Any argument selection other than the five
  // known inputs counts as a texture-factor read, TFACTOR included.
  for (UINT i = 0; i < key.count; ++i) {
    const FfpPixelKey::Stage& st = key.stages[i];
    if (st.colorOp == D3DTOP_BLENDFACTORALPHA || st.alphaOp == D3DTOP_BLENDFACTORALPHA) return true;
    for (uint8_t arg : {st.colorArg[0], st.colorArg[1], st.colorArg[2], st.alphaArg[0], st.alphaArg[1], st.alphaArg[2]}) {
      const uint8_t select = arg & D3DTA_SELECTMASK;
      if (select != D3DTA_DIFFUSE && select != D3DTA_CURRENT && select != D3DTA_TEXTURE && select != D3DTA_SPECULAR &&
          select != D3DTA_TEMP)
        return true;
    }
  }
  return false;
}

// Row-major 4×4 product out = a × b. Each output element is written as soon as it is summed, so
// out must not alias a or b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      out->m[r][c] = sum;
    }
}

}  // namespace

// Non-indexed draw from the bound streams. Draw does the validation and reads from startVertex
// onwards.
HRESULT CDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  Trace(recording(), "DrawPrimitive", type, startVertex, primitiveCount);
  HRESULT hr;
  if (TakeInjectedResult("DrawPrimitive", &hr)) return hr;
  return Draw(type, primitiveCount, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN, 0, startVertex, 0, 0, 0, false);
}

// Indexed draw from the bound index buffer. baseVertexIndex is added to every index, and
// minVertexIndex and numVertices bound the indices Draw accepts.
HRESULT CDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                      UINT numVertices, UINT startIndex, UINT primitiveCount) {
  Trace(recording(), "DrawIndexedPrimitive", type, baseVertexIndex, minVertexIndex, numVertices, startIndex,
        primitiveCount);
  HRESULT hr;
  if (TakeInjectedResult("DrawIndexedPrimitive", &hr)) return hr;
  return Draw(type, primitiveCount, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN, baseVertexIndex, 0, startIndex,
              minVertexIndex, numVertices, true);
}

// User-pointer draw: the vertices are uploaded per call. Exactly count vertices are taken from the
// pointer, so that many are both the buffer size and the allowed index range.
HRESULT CDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  Trace(recording(), "DrawPrimitiveUP", type, primitiveCount, vertices, stride);
  HRESULT injected;
  if (TakeInjectedResult("DrawPrimitiveUP", &injected)) return injected;
  const uint64_t count = VertexCount(type, primitiveCount);
  // The 64-bit count is checked before narrowing. For example, 0xFFFFFFFF triangles need about
  // 12.9 billion vertices, which cannot fit a UINT.
  if (!vertices || stride == 0 || count > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
  const HRESULT hr = Draw(type, primitiveCount, vertices, stride, (UINT)count, nullptr, D3DFMT_UNKNOWN, 0, 0, 0, 0,
                          (UINT)count, false);
  m_streams[0].buffer.Reset(nullptr);  // as Direct3D 9 does after a UP draw
  m_streams[0].offset = m_streams[0].stride = 0;
  return hr;
}

HRESULT CDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                        UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                        const void* vertices, UINT stride) {
  Trace(recording(), "DrawIndexedPrimitiveUP", type, minVertexIndex, numVertices, primitiveCount, indices, indexFormat,
        vertices, stride);
  HRESULT injected;
  if (TakeInjectedResult("DrawIndexedPrimitiveUP", &injected)) return injected;
  if (!vertices || !indices || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  // The vertex array must hold minVertexIndex + numVertices vertices, so that sum may not overflow
  // a UINT.
  if ((uint64_t)minVertexIndex + numVertices > 0xFFFFFFFFu) return D3DERR_INVALIDCALL;
  // Passing minVertexIndex + numVertices as the vertex count makes the range check require the
  // user array to reach every allowed index. For example, min 10 and num 20 need 30 vertices.
  const HRESULT hr = Draw(type, primitiveCount, vertices, stride, minVertexIndex + numVertices, indices, indexFormat,
                          0, 0, 0, minVertexIndex, numVertices, true);
  // As with DrawPrimitiveUP, stream 0 is left unbound afterwards.
  m_streams[0].buffer.Reset(nullptr);
  m_streams[0].offset = m_streams[0].stride = 0;
  // The index binding is cleared too, so a later DrawIndexedPrimitive fails without a new
  // SetIndices call.
  m_indices.Reset(nullptr);
  return hr;
}

CVertexDeclaration* CDevice::CurrentDeclaration() const { return m_declaration.get(); }

// Validates the draw against Direct3D's rules before touching GL, then applies state, the program,
// uniforms, samplers and vertex input, in that order. glUniform* writes to the current program, so
// ApplyUniforms must follow SelectProgram's UseProgram. A draw that passes validation on a lost or
// GL-less device still returns D3D_OK.
HRESULT CDevice::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* upVertices, UINT upStride,
                      UINT upVertexCount, const void* upIndices, D3DFORMAT upIndexFormat, INT baseVertex,
                      UINT startVertex, UINT startIndex, UINT minIndex, UINT numVertices, bool indexed) {
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  // A zero-primitive draw succeeds and draws nothing, even without a declaration.
  if (primitiveCount == 0) return D3D_OK;
  const uint64_t count = VertexCount(type, primitiveCount);
  CVertexDeclaration* decl = CurrentDeclaration();
  if (!decl) return D3DERR_INVALIDCALL;
  // Fixed-function drawing needs a position, either transformed or untransformed. A vertex shader
  // reads whatever it declares.
  if (!m_vertexShader && !decl->Find(D3DDECLUSAGE_POSITIONT, 0) && !decl->Find(D3DDECLUSAGE_POSITION, 0))
    return D3DERR_INVALIDCALL;

  // The vertex range the draw reads, relative to each stream's first vertex.
  int64_t firstVertex, lastVertex;
  const uint8_t* indexBytes = nullptr;
  bool index32 = false;
  if (indexed) {
    uint64_t indexBytesTotal;
    if (upIndices) {
      index32 = upIndexFormat == D3DFMT_INDEX32;
      indexBytes = static_cast<const uint8_t*>(upIndices);
      // The user index array is taken to hold exactly count indices from its start. startIndex is
      // 0 for user-pointer draws.
      indexBytesTotal = count * (index32 ? 4 : 2);
    } else {
      if (!m_indices) return D3DERR_INVALIDCALL;
      index32 = m_indices->format() == D3DFMT_INDEX32;
      indexBytes = m_indices->data().bytes();
      indexBytesTotal = m_indices->data().size();
      // For example, startIndex 100 with 30 16-bit indices needs 260 bytes in the buffer.
      if (((uint64_t)startIndex + count) * (index32 ? 4 : 2) > indexBytesTotal) return D3DERR_INVALIDCALL;
    }
    // Indices must stay in [minIndex, minIndex + numVertices) as Direct3D requires; checked
    // precisely unless the whole buffer's largest index already fits.
    UINT lo = 0xFFFFFFFFu, hi = 0;
    // If minIndex is 0 and even the buffer's largest index is below numVertices, every index this
    // draw reads is in range, so the scan is skipped. The range then becomes [0, buffer max]:
    // wider than the draw's own, but it only makes the vertex check below stricter.
    const bool quick = !upIndices && minIndex == 0 &&
                       (uint64_t)m_indices->data().MaxIndex(index32) < (uint64_t)numVertices;
    if (quick) {
      lo = 0;
      hi = m_indices->data().MaxIndex(index32);
    } else {
      for (uint64_t i = 0; i < count; ++i) {
        UINT v;
        if (index32) {
          uint32_t x;
          std::memcpy(&x, indexBytes + (startIndex + i) * 4, 4);
          v = x;
        } else {
          uint16_t x;
          std::memcpy(&x, indexBytes + (startIndex + i) * 2, 2);
          v = x;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      // For example, minIndex 10 with numVertices 20 allows indices 10 to 29. A 30 anywhere in the
      // draw fails it.
      if (lo < minIndex || (uint64_t)hi >= (uint64_t)minIndex + numVertices) return D3DERR_INVALIDCALL;
    }
    // baseVertex may be negative. Base −10 with lowest index 5 gives −5, which the check below
    // rejects.
    firstVertex = (int64_t)baseVertex + lo;
    lastVertex = (int64_t)baseVertex + hi;
  } else {
    firstVertex = startVertex;
    lastVertex = (int64_t)startVertex + (int64_t)count - 1;
  }
  // Only the last vertex is tested against each buffer below: the first cannot be negative and
  // every stride is positive, so the last vertex reaches furthest.
  if (firstVertex < 0) return D3DERR_INVALIDCALL;
  for (const D3DVERTEXELEMENT9& e : decl->elements()) {
    uint64_t size, stride, offset;
    if (upVertices) {
      // A user-pointer draw has just one vertex array, so every element must come from stream 0.
      if (e.Stream != 0) return D3DERR_INVALIDCALL;
      size = (uint64_t)upVertexCount * upStride;
      stride = upStride;
      offset = 0;
    } else {
      const Stream& s = m_streams[e.Stream];
      if (!s.buffer || s.stride == 0) return D3DERR_INVALIDCALL;
      size = s.buffer->data().size();
      stride = s.stride;
      offset = s.offset;
    }
    // Each element of the last vertex must end inside its buffer. For example, offset 0, last
    // vertex 9, stride 32 and a FLOAT3 element at 12 end at 0 + 288 + 12 + 12 = 312 bytes, so a
    // 320-byte buffer passes.
    if (offset + (uint64_t)lastVertex * stride + e.Offset + ElementBytes(e.Type) > size) return D3DERR_INVALIDCALL;
  }
  if (lost() || !m_hasGl) return D3D_OK;

  MakeCurrent();
  BindTargets();
  ApplyRenderStates();
  // A null program means compiling or linking failed. The failure is reported as INVALIDCALL and
  // nothing is drawn.
  Program* program = SelectProgram(decl);
  if (!program) return D3DERR_INVALIDCALL;
  ApplyUniforms(*program, decl);
  ApplySamplers(*program);
  if (upVertices) {
    // User vertices are copied into one shared stream buffer each call and read from vertex 0, so
    // the start vertex is 0 for user-pointer draws.
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_upVertexBuffer);
    m_gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)upVertexCount * upStride, upVertices, GL_STREAM_DRAW);
  }
  SetupVertexInput(*program, decl, upVertices ? m_upVertexBuffer : 0, upStride);
  const GLenum mode = GlPrimitive(type);
  // Non-indexed triangle lists take the sequential-index path, which counts its own triangles for
  // flushing, so this path returns before the common CountForFlush.
  if (!indexed && type == D3DPT_TRIANGLELIST) {
    DrawSequential(mode, upVertices ? 0 : startVertex, (UINT)count);
    return D3D_OK;
  }
  if (!indexed) {
    m_gl.DrawArrays(mode, upVertices ? 0 : (GLint)startVertex, (GLsizei)count);
  } else {
    const GLenum indexType = index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    if (upIndices) {
      m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_upIndexBuffer);
      m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(count * (index32 ? 4 : 2)), upIndices, GL_STREAM_DRAW);
      m_gl.DrawElements(mode, (GLsizei)count, indexType, nullptr);
    } else {
      m_indices->data().glBuffer(GL_ELEMENT_ARRAY_BUFFER);
      // The byte offset selects the first index, and baseVertex is added to each index by GL as
      // Direct3D does.
      m_gl.DrawElementsBaseVertex(mode, (GLsizei)count, indexType,
                                  reinterpret_cast<const void*>((uintptr_t)startIndex * (index32 ? 4 : 2)), baseVertex);
    }
  }
  // Every primitive type is counted as triangles toward the software flush.
  CountForFlush(primitiveCount);
  return D3D_OK;
}

// Mesa's software rasterizer runs large non-indexed triangle lists (every 2D batch) through its
// slow per-triangle pipeline; the same triangles drawn through the indices 0, 1, 2, ... take its
// fast path and give the same pixels.
void CDevice::DrawSequential(GLenum mode, UINT first, UINT count) {
  // The sequential index buffer stays bound as the element buffer even when it is not regrown,
  // because the draws below read from it.
  m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_sequentialIndices);
  if (m_sequentialCount < count) {
    // Growth at least doubles, so repeated slightly larger batches do not re-upload each time. For
    // example, 3000 indices held and 3600 needed gives 6000.
    const uint64_t size = std::max<uint64_t>(count, 2 * m_sequentialCount);
    std::vector<uint32_t> indices;
    try {
      indices.resize(size);
    } catch (const std::bad_alloc&) {
      // If the index array cannot be allocated, the same triangles are drawn with DrawArrays
      // instead, and the existing smaller buffer is left as it is.
      m_gl.DrawArrays(mode, (GLint)first, (GLsizei)count);
      CountForFlush(count / 3);
      return;
    }
    // Index i holds i, so the index at offset done plus base vertex first reads vertex first +
    // done.
    for (uint64_t i = 0; i < size; ++i) indices[i] = (uint32_t)i;
    m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(size * 4), indices.data(), GL_STATIC_DRAW);
    m_sequentialCount = size;
  }
  // In parts that end where a flush is due (see CountForFlush).
  for (UINT done = 0; done < count;) {
    UINT n = count - done;
    // The part is cut to reach exactly the flush threshold. For example, 100 triangles short of it
    // gives n = 300. CountForFlush resets the tally once it reaches the threshold, so n stays a
    // positive multiple of 3.
    if (m_softwareGl) n = (UINT)std::min<uint64_t>(n, 3 * (kFlushTriangles - m_unflushedTriangles));
    m_gl.DrawElementsBaseVertex(mode, (GLsizei)n, GL_UNSIGNED_INT, reinterpret_cast<const void*>((uintptr_t)done * 4),
                                (GLint)first);
    done += n;
    // n is a multiple of 3 because a triangle list's count is, so n / 3 counts whole triangles.
    CountForFlush(n / 3);
  }
}

// The software rasterizer draws only what was flushed: a flush every few thousand triangles keeps
// its scenes small and, where the driver runs rasterizer threads of its own (LP_NUM_THREADS set),
// lets them draw while the next draws are set up, instead of all at the frame's end.
void CDevice::CountForFlush(uint64_t primitives) {
  // Hardware drivers never accumulate a tally, so m_unflushedTriangles stays 0 for them.
  if (!m_softwareGl) return;
  m_unflushedTriangles += primitives;
  if (m_unflushedTriangles < kFlushTriangles) return;
  m_gl.Flush();
  m_unflushedTriangles = 0;
}

void CDevice::ApplyRenderStates() {
  const GlApi& gl = m_gl;
  GlStateCache& c = m_glState;
  const bool hasDepth = m_depthStencil.get() != nullptr;
  // GlStateCache calls GL only when a value differs from the one last recorded. Depth testing
  // needs a bound depth-stencil surface as well as ZENABLE.
  c.Capability(gl, GlStateCache::kDepthTest, GL_DEPTH_TEST, hasDepth && m_rs[D3DRS_ZENABLE] != D3DZB_FALSE);
  if (c.Changed(GlStateCache::kDepthFunc, CompareFunc(m_rs[D3DRS_ZFUNC]))) gl.DepthFunc(CompareFunc(m_rs[D3DRS_ZFUNC]));
  if (c.Changed(GlStateCache::kDepthMask, m_rs[D3DRS_ZWRITEENABLE] != 0)) gl.DepthMask(m_rs[D3DRS_ZWRITEENABLE] != 0);

  c.Capability(gl, GlStateCache::kBlend, GL_BLEND, m_rs[D3DRS_ALPHABLENDENABLE] != 0);
  // Blend functions, equations and colour are pushed only while blending is on. The cache keeps
  // their last values for when it is turned on again.
  if (m_rs[D3DRS_ALPHABLENDENABLE]) {
    DWORD src = m_rs[D3DRS_SRCBLEND], dst = m_rs[D3DRS_DESTBLEND];
    // BOTHSRCALPHA sets both factors from the source value: source alpha and inverse source alpha.
    // BOTHINVSRCALPHA is the reverse.
    if (src == D3DBLEND_BOTHSRCALPHA) dst = D3DBLEND_INVSRCALPHA;
    if (src == D3DBLEND_BOTHINVSRCALPHA) dst = D3DBLEND_SRCALPHA;
    const bool separate = m_rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    // Without separate alpha blending, the alpha channel uses the colour factors, after the BOTH
    // overrides above.
    DWORD srcA = separate ? m_rs[D3DRS_SRCBLENDALPHA] : src, dstA = separate ? m_rs[D3DRS_DESTBLENDALPHA] : dst;
    // A target without alpha reads alpha 1, as Direct3D does, whatever GL stored there.
    if (m_renderTarget && !m_renderTarget->format().hasAlpha) {
      // With destination alpha fixed at 1, DESTALPHA becomes ONE and INVDESTALPHA becomes ZERO,
      // for colour and alpha factors alike.
      auto opaque = [](DWORD& b) {
        if (b == D3DBLEND_DESTALPHA) b = D3DBLEND_ONE;
        if (b == D3DBLEND_INVDESTALPHA) b = D3DBLEND_ZERO;
      };
      for (DWORD* b : {&src, &dst, &srcA, &dstA}) opaque(*b);
    }
    const DWORD op = m_rs[D3DRS_BLENDOP], opA = separate ? m_rs[D3DRS_BLENDOPALPHA] : op;
    // The cache is keyed on the converted GL factors, so different Direct3D values that map to the
    // same factors do not reissue the call.
    if (c.Changed(GlStateCache::kBlendFunc, BlendFactor(src), BlendFactor(dst), BlendFactor(srcA), BlendFactor(dstA)))
      gl.BlendFuncSeparate(BlendFactor(src), BlendFactor(dst), BlendFactor(srcA), BlendFactor(dstA));
    if (c.Changed(GlStateCache::kBlendEquation, BlendEquation(op), BlendEquation(opA)))
      gl.BlendEquationSeparate(BlendEquation(op), BlendEquation(opA));
    if (c.Changed(GlStateCache::kBlendColor, m_rs[D3DRS_BLENDFACTOR])) {
      float f[4];
      ColorToFloats(m_rs[D3DRS_BLENDFACTOR], f);
      gl.BlendColor(f[0], f[1], f[2], f[3]);
    }
  }

  const DWORD cull = m_rs[D3DRS_CULLMODE];
  // D3DCULL_NONE, or any other value, disables culling.
  c.Capability(gl, GlStateCache::kCull, GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
  // Targets are stored top row first, so a triangle wound clockwise on screen is counter-clockwise
  // in GL window coordinates (GL's front face); the window's upper-left clip origin keeps that.
  const GLenum face = cull == D3DCULL_CW ? GL_FRONT : GL_BACK;
  if (c.Changed(GlStateCache::kCullFace, face)) gl.CullFace(face);
  // Wireframe draws lines and point fill draws points. Any other value fills solid.
  const GLenum fill = m_rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : m_rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
  if (c.Changed(GlStateCache::kPolygonMode, fill)) gl.PolygonMode(GL_FRONT_AND_BACK, fill);

  const float slope = AsFloat(m_rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  // Only the slope-scaled bias uses GL polygon offset, and only when non-zero. The constant
  // DEPTHBIAS travels to the shaders in the clip-fix uniform instead.
  const bool offset = slope != 0.0f;
  c.Capability(gl, GlStateCache::kOffsetFill, GL_POLYGON_OFFSET_FILL, offset);
  c.Capability(gl, GlStateCache::kOffsetLine, GL_POLYGON_OFFSET_LINE, offset);
  c.Capability(gl, GlStateCache::kOffsetPoint, GL_POLYGON_OFFSET_POINT, offset);
  // The cache compares the float's bits. A bias of 0 never reaches this point because offset is
  // disabled then.
  if (offset && c.Changed(GlStateCache::kOffset, Bits(slope))) gl.PolygonOffset(slope, 0.0f);

  // Alpha is written even to targets without alpha (blending and read-back treat it as 1):
  // a partial colour mask makes Mesa's software rasterizer far slower on every state change.
  const DWORD mask = m_rs[D3DRS_COLORWRITEENABLE];
  // The D3DCOLORWRITEENABLE bits are red 1, green 2, blue 4 and alpha 8.
  if (c.Changed(GlStateCache::kColorMask, mask))
    gl.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);

  c.Capability(gl, GlStateCache::kScissor, GL_SCISSOR_TEST, m_rs[D3DRS_SCISSORTESTENABLE] != 0);
  if (m_rs[D3DRS_SCISSORTESTENABLE]) {
    GLint box[4];
    // An inverted rectangle gives zero width or height rather than a negative one, so nothing
    // passes the scissor test.
    TargetRect(m_scissor.left, m_scissor.top, std::max<LONG>(0, m_scissor.right - m_scissor.left),
               std::max<LONG>(0, m_scissor.bottom - m_scissor.top), box);
    if (c.Changed(GlStateCache::kScissorRect, box[0], box[1], box[2], box[3])) gl.Scissor(box[0], box[1], box[2], box[3]);
  }
  GLint view[4];
  // TargetRect converts the viewport and scissor into the GL window box used for the current
  // target.
  TargetRect((LONG)m_viewport.X, (LONG)m_viewport.Y, (LONG)m_viewport.Width, (LONG)m_viewport.Height, view);
  if (c.Changed(GlStateCache::kViewport, view[0], view[1], view[2], view[3])) gl.Viewport(view[0], view[1], view[2], view[3]);
  // The depth range is cached by bit pattern, like the polygon offset.
  if (c.Changed(GlStateCache::kDepthRange, Bits(m_viewport.MinZ), Bits(m_viewport.MaxZ)))
    gl.DepthRange(m_viewport.MinZ, m_viewport.MaxZ);

  // Stencil testing needs a bound surface whose format has stencil bits. Without one, the test
  // stays off even when STENCILENABLE is set.
  const bool stencil = m_rs[D3DRS_STENCILENABLE] != 0 && m_depthStencil && HasStencil(m_depthStencil->desc().Format);
  c.Capability(gl, GlStateCache::kStencil, GL_STENCIL_TEST, stencil);
  if (stencil) {
    if (c.Changed(GlStateCache::kStencilFunc, CompareFunc(m_rs[D3DRS_STENCILFUNC]), m_rs[D3DRS_STENCILREF], m_rs[D3DRS_STENCILMASK]))
      gl.StencilFunc(CompareFunc(m_rs[D3DRS_STENCILFUNC]), (GLint)m_rs[D3DRS_STENCILREF], m_rs[D3DRS_STENCILMASK]);
    // The cache is keyed on the raw Direct3D operations, and the GL operations are converted only
    // when they change.
    if (c.Changed(GlStateCache::kStencilOp, m_rs[D3DRS_STENCILFAIL], m_rs[D3DRS_STENCILZFAIL], m_rs[D3DRS_STENCILPASS]))
      gl.StencilOp(StencilOp(m_rs[D3DRS_STENCILFAIL]), StencilOp(m_rs[D3DRS_STENCILZFAIL]),
                   StencilOp(m_rs[D3DRS_STENCILPASS]));
    if (c.Changed(GlStateCache::kStencilMask, m_rs[D3DRS_STENCILWRITEMASK])) gl.StencilMask(m_rs[D3DRS_STENCILWRITEMASK]);
  }
  c.Capability(gl, GlStateCache::kLineSmooth, GL_LINE_SMOOTH, m_rs[D3DRS_ANTIALIASEDLINEENABLE] != 0);
}

Program* CDevice::SelectProgram(CVertexDeclaration* decl) {
  CVertexShader* vs = m_vertexShader.get();
  CPixelShader* ps = m_pixelShader.get();
  FfpVertexKey vkey;
  FfpPixelKey pkey;
  // Stages past pkey.count are zeroed so they compare and hash equal, which lets program keys
  // match.
  std::memset(pkey.stages, 0, sizeof pkey.stages);
  ProgramKey key;
  if (ps) {
    // With a pixel shader, the generated vertex stage writes the varyings that shader reads.
    key.pixelSerial = ps->code().serial;
    vkey.varyings = ps->code().varyings;
  } else {
    for (UINT i = 0; i < kStages; ++i) {
      const DWORD* t = m_tss[i];
      // The fixed-function chain ends at the first disabled colour operation, so later stages have
      // no effect.
      if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
      FfpPixelKey::Stage& st = pkey.stages[pkey.count++];
      st.colorOp = (uint8_t)t[D3DTSS_COLOROP];
      st.colorArg[0] = (uint8_t)t[D3DTSS_COLORARG0];
      st.colorArg[1] = (uint8_t)t[D3DTSS_COLORARG1];
      st.colorArg[2] = (uint8_t)t[D3DTSS_COLORARG2];
      st.alphaOp = (uint8_t)t[D3DTSS_ALPHAOP];
      st.alphaArg[0] = (uint8_t)t[D3DTSS_ALPHAARG0];
      st.alphaArg[1] = (uint8_t)t[D3DTSS_ALPHAARG1];
      st.alphaArg[2] = (uint8_t)t[D3DTSS_ALPHAARG2];
      // Only the argument selection of RESULTARG is kept. Its modifier bits do not enter the key.
      st.resultArg = (uint8_t)(t[D3DTSS_RESULTARG] & D3DTA_SELECTMASK);
      // Only three bits of TEXCOORDINDEX are kept, selecting one of eight coordinate sets.
      // Generation flags in the upper bits are dropped.
      st.texCoord = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] & 7);
      const TextureData* tex = m_textures[i];
      // Texture kind enters the key because cube and depth-comparison textures need different
      // sampler types in the generated shader.
      st.texture = !tex ? kNoTexture
                   : tex->type() == D3DRTYPE_CUBETEXTURE ? kTextureCube
                   : tex->format().kind == kDepth ? kTextureShadow
                                                  : kTexture2D;
    }
    // The varyings the stages read: diffuse, specular where an argument names it, and the
    // coordinates of the stages that sample. A generated vertex stage writes only those.
    uint32_t needs = 1u;
    // Bit 0 is diffuse and is always needed. Bit 1 is specular. Bit 2 + n is coordinate set n. For
    // example, a sampling stage using set 1 with no specular read gives 1 | 8 = 9.
    for (UINT i = 0; i < pkey.count; ++i) {
      const FfpPixelKey::Stage& st = pkey.stages[i];
      for (uint8_t arg : {st.colorArg[0], st.colorArg[1], st.colorArg[2], st.alphaArg[0], st.alphaArg[1], st.alphaArg[2]})
        if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) needs |= 2u;
      if (st.texture != kNoTexture) needs |= 4u << st.texCoord;
    }
    // With a vertex shader, the generated pixel stage reads only what that shader writes.
    pkey.varyings = vs ? vs->code().varyings : needs;
    pkey.alphaTest = m_rs[D3DRS_ALPHATESTENABLE] != 0;
    // A zero texture factor that some stage reads is part of the key, so its program differs from
    // the nonzero-factor one.
    pkey.zeroFactor = m_rs[D3DRS_TEXTUREFACTOR] == 0 && ReadsTextureFactor(pkey);
    vkey.varyings = needs;
    key.SetPixel(pkey);
  }
  if (vs) {
    key.vertexSerial = vs->code().serial;
  } else {
    // Without a vertex shader, the declaration decides whether positions are pretransformed and
    // which colours come from vertices.
    vkey.pretransformed = decl->pretransformed();
    vkey.hasColor0 = decl->Find(D3DDECLUSAGE_COLOR, 0) != nullptr;
    vkey.hasColor1 = decl->Find(D3DDECLUSAGE_COLOR, 1) != nullptr;
    key.SetVertex(vkey);
  }
  // Consecutive draws mostly keep their program: compare with the last choice before the map.
  const bool sameAsLast = m_currentProgram && key == m_currentProgramKey;
  auto it = sameAsLast ? m_programs.end() : m_programs.find(key);
  if (sameAsLast) {
    // kept
  } else if (it != m_programs.end()) {
    m_currentProgram = it->second.get();
    m_currentProgramKey = key;
  } else {
    std::string log;
    // Shader stages compile their objects when created. Fixed-function stages are generated from
    // the keys and compiled here.
    GLuint vertex = vs ? vs->code().glShader : CompileStage(m_gl, GL_VERTEX_SHADER, FfpVertexShader(vkey), &log);
    // The generated pixel stage is not compiled once the vertex stage has failed, because linking
    // could not succeed anyway.
    GLuint pixel = ps ? ps->code().glShader : (vertex ? CompileStage(m_gl, GL_FRAGMENT_SHADER, FfpPixelShader(pkey), &log) : 0);
    Program* program = nullptr;
    if (vertex && pixel) program = LinkProgram(m_gl, vertex, pixel, &log);
    // Only generated shader objects are deleted after linking. A linked program keeps its own
    // code, while application shaders keep their objects for other programs.
    if (!vs && vertex) m_gl.DeleteShader(vertex);
    if (!ps && pixel) m_gl.DeleteShader(pixel);
    // Failed programs are not stored, so the next draw with the same key tries again and logs
    // again.
    if (!program) {
      SetShaderLog(log);
      std::fprintf(stderr, "kvr_d3d9: program for vertex shader %llu, pixel shader %llu (0: generated) failed:\n%s\n",
                   (unsigned long long)key.vertexSerial, (unsigned long long)key.pixelSerial, log.c_str());
      return nullptr;
    }
    program->vertexSerial = vs ? vs->code().serial : 0;
    program->pixelSerial = ps ? ps->code().serial : 0;
    if (!ps) program->samplers = 0;
    m_currentProgram = program;
    m_currentProgramKey = key;
    m_programs.emplace(key, std::unique_ptr<Program>(program));
    ++LiveCounters().programs;
    m_usedProgram = 0;  // linking made it current behind the cache's back
  }
  // UseProgram is skipped when the program is already current.
  if (m_usedProgram != m_currentProgram->id) {
    m_gl.UseProgram(m_currentProgram->id);
    m_usedProgram = m_currentProgram->id;
  }
  // Fixed-function sampler use is rebuilt from this draw's stages: bit i is set when stage i has a
  // texture.
  if (!ps) {
    m_currentProgram->samplers = 0;
    for (UINT i = 0; i < pkey.count; ++i)
      if (pkey.stages[i].texture != kNoTexture) m_currentProgram->samplers |= 1u << i;
  }
  return m_currentProgram;
}

void CDevice::ApplyUniforms(Program& p, CVertexDeclaration* decl) {
  const GlApi& gl = m_gl;
  // Holds the reciprocal viewport size, clamped to at least one pixel, and the constant depth bias
  // as a float. For example, an 800×600 viewport gives 0.00125 and about 0.001667.
  const float fix[4] = {1.0f / (float)std::max<DWORD>(1, m_viewport.Width), 1.0f / (float)std::max<DWORD>(1, m_viewport.Height),
                        AsFloat(m_rs[D3DRS_DEPTHBIAS]), 0.0f};
  // Each uniform is uploaded only when the program has it (location ≥ 0) and its value differs
  // from the one cached in that program. Uniform values belong to each program object.
  if (p.clipFix >= 0 && std::memcmp(fix, p.lastClipFix, sizeof fix) != 0) {
    gl.Uniform4fv(p.clipFix, 1, fix);
    std::memcpy(p.lastClipFix, fix, sizeof fix);
  }
  // Drawing to the window passes (−1, back-buffer height). Other targets pass (1, 0).
  const float rows[2] = {m_drawingToWindow ? -1.0f : 1.0f, m_drawingToWindow ? (float)m_pp.BackBufferHeight : 0.0f};
  if (p.fragmentRows >= 0 && std::memcmp(rows, p.lastFragmentRows, sizeof rows) != 0) {
    gl.Uniform2fv(p.fragmentRows, 1, rows);
    std::memcpy(p.lastFragmentRows, rows, sizeof rows);
  }
  // The point size is clamped to [1, POINTSIZE_MAX], and a NaN result falls back to 1.
  float size = AsFloat(m_rs[D3DRS_POINTSIZE]);
  size = std::max(1.0f, std::min(size, AsFloat(m_rs[D3DRS_POINTSIZE_MAX])));
  if (!(size == size)) size = 1.0f;
  if (p.pointSize >= 0 && size != p.lastPointSize) {
    gl.Uniform1f(p.pointSize, size);
    p.lastPointSize = size;
  }
  // With alpha testing off, or any value above 8, the shader receives 8 (D3DCMP_ALWAYS), so every
  // fragment passes.
  const GLint func = m_rs[D3DRS_ALPHATESTENABLE] ? (GLint)std::min<DWORD>(m_rs[D3DRS_ALPHAFUNC], 8) : 8;
  if (p.alphaFunc >= 0 && func != p.lastAlphaFunc) {
    gl.Uniform1i(p.alphaFunc, func);
    p.lastAlphaFunc = func;
  }
  // Only the low byte of ALPHAREF counts. For example, 0x180 gives 128.
  const float ref = (float)(m_rs[D3DRS_ALPHAREF] & 0xFF);
  if (p.alphaRef >= 0 && ref != p.lastAlphaRef) {
    gl.Uniform1f(p.alphaRef, ref);
    p.lastAlphaRef = ref;
  }
  // textureFactorSet makes the first upload happen whatever the state, since any DWORD, zero
  // included, is a valid factor.
  if (p.textureFactor >= 0 && (!p.textureFactorSet || p.lastTextureFactor != m_rs[D3DRS_TEXTUREFACTOR])) {
    float f[4];
    ColorToFloats(m_rs[D3DRS_TEXTUREFACTOR], f);
    gl.Uniform4fv(p.textureFactor, 1, f);
    p.lastTextureFactor = m_rs[D3DRS_TEXTUREFACTOR];
    p.textureFactorSet = true;
  }
  // Width and height are clamped to 1, as in the clip fix.
  const float viewport[4] = {(float)m_viewport.X, (float)m_viewport.Y, (float)std::max<DWORD>(1, m_viewport.Width),
                             (float)std::max<DWORD>(1, m_viewport.Height)};
  if (p.viewport >= 0 && std::memcmp(viewport, p.lastViewport, sizeof viewport) != 0) {
    gl.Uniform4fv(p.viewport, 1, viewport);
    std::memcpy(p.lastViewport, viewport, sizeof viewport);
  }
  // Pretransformed vertices skip the matrix. Otherwise the product is recomputed and uploaded on
  // every draw, with no cache.
  if (p.worldViewProj >= 0 && !decl->pretransformed()) {
    D3DMATRIX wv, wvp;
    // The order is world, then view, then projection, following Direct3D's row-vector convention.
    Multiply(m_world, m_view, &wv);
    Multiply(wv, m_projection, &wvp);
    // Row-vector Direct3D matrix read column-major: GL's M * v equals Direct3D's v * M.
    gl.UniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
  }
  // The dirty flags are shared by all programs, and the whole constant array is uploaded once for
  // the first program with a block. A program without one leaves the flag set.
  if (p.vsBlockBytes > 0 && m_vsConstantsDirty) {
    gl.BindBuffer(GL_UNIFORM_BUFFER, m_constantBuffers[0]);
    gl.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof m_vsConstants, m_vsConstants);
    m_vsConstantsDirty = false;
  }
  if (p.psBlockBytes > 0 && m_psConstantsDirty) {
    gl.BindBuffer(GL_UNIFORM_BUFFER, m_constantBuffers[1]);
    gl.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof m_psConstants, m_psConstants);
    m_psConstantsDirty = false;
  }
}

void CDevice::ApplySamplers(Program& program) {
  const GlApi& gl = m_gl;
  // Textures are compared by container, so a texture whose surface is the current colour or depth
  // target is not sampled.
  TextureData* rtContainer = m_renderTarget ? m_renderTarget->container() : nullptr;
  TextureData* dsContainer = m_depthStencil ? m_depthStencil->container() : nullptr;
  for (UINT slot = 0; slot < kSamplers; ++slot) {
    if (!(program.samplers & (1u << slot))) continue;
    TextureData* t = m_textures[slot];
    if (t && (t == rtContainer || t == dsContainer)) t = nullptr;  // never a feedback loop
    const GLuint name = t ? t->glTexture() : 0;
    const GLenum target = t ? t->glBindTarget() : GL_TEXTURE_2D;
    gl.ActiveTexture(GL_TEXTURE0 + slot);
    // When a unit switches between 2D and cube textures, the old target's binding is cleared
    // first, so the unit does not keep a texture on both targets.
    if (m_boundTargets[slot] && m_boundTargets[slot] != target && m_boundTextures[slot]) gl.BindTexture(m_boundTargets[slot], 0);
    if (m_boundTextures[slot] != name || m_boundTargets[slot] != target) {
      gl.BindTexture(target, name);
      m_boundTextures[slot] = name;
      m_boundTargets[slot] = target;
    }
    if (!t) continue;
    const DWORD* s = m_samp[slot];
    // Mipmapped filtering needs more than one level and a mip filter other than NONE.
    const bool mipmapped = t->levels() > 1 && s[D3DSAMP_MIPFILTER] != D3DTEXF_NONE;
    // D3DTEXF_ANISOTROPIC is above LINEAR, so anisotropic filtering also selects linear filtering.
    const bool linearMin = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR, linearMag = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool linearMip = s[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR;
    const GLint minFilter = !mipmapped ? (linearMin ? GL_LINEAR : GL_NEAREST)
                            : linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                        : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    const GLint magFilter = linearMag ? GL_LINEAR : GL_NEAREST;
    // Filter and addressing values are cached on the texture because GL keeps them per texture
    // object. Two slots sharing a texture with different sampler states push them again on each
    // switch.
    TextureData::SamplerCache& cache = t->samplerCache;
    if (cache.minFilter != minFilter) gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, cache.minFilter = minFilter);
    if (cache.magFilter != magFilter) gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, cache.magFilter = magFilter);
    const GLint wrapS = Wrap(s[D3DSAMP_ADDRESSU]), wrapT = Wrap(s[D3DSAMP_ADDRESSV]), wrapR = Wrap(s[D3DSAMP_ADDRESSW]);
    if (cache.wrapS != wrapS) gl.TexParameteri(target, GL_TEXTURE_WRAP_S, cache.wrapS = wrapS);
    if (cache.wrapT != wrapT) gl.TexParameteri(target, GL_TEXTURE_WRAP_T, cache.wrapT = wrapT);
    // Only cube maps apply the W addressing mode.
    if (target == GL_TEXTURE_CUBE_MAP && cache.wrapR != wrapR) gl.TexParameteri(target, GL_TEXTURE_WRAP_R, cache.wrapR = wrapR);
    const DWORD border = s[D3DSAMP_BORDERCOLOR];
    if (cache.borderColor != border) {
      float rgba[4];
      ColorToFloats(cache.borderColor = border, rgba);
      // A depth texture compares against the border's first component.
      gl.TexParameterfv(target, GL_TEXTURE_BORDER_COLOR, rgba);
    }
    // Depth textures always sample with comparison (LEQUAL against the reference), whatever the
    // shader declares.
    const GLint compare = t->format().kind == kDepth ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE;
    // A depth texture on a sampler the shader does not declare for comparison is reported once per
    // slot per program.
    if (compare != GL_NONE && !(program.comparisonSamplers & (1u << slot)) && !(program.reportedPlainDepth & (1u << slot))) {
      program.reportedPlainDepth |= 1u << slot;
      char line[160];
      std::snprintf(line, sizeof line,
                    "kvr_d3d9: a depth texture is bound to sampler %u, which the shader declares without "
                    "comparison; its reads are undefined\n",
                    slot);
      OutputDebugStringA(line);
    }
    if (cache.compare != compare) {
      gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, cache.compare = compare);
      gl.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    // MAXMIPLEVEL is the largest-detail level used and is clamped to the last level. For example,
    // 4 levels with MAXMIPLEVEL 10 give base level 3.
    const GLint base = (GLint)std::min<DWORD>(s[D3DSAMP_MAXMIPLEVEL], t->levels() - 1);
    if (cache.baseLevel != base) gl.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, cache.baseLevel = base);
    // The anisotropy is the sampler's MAXANISOTROPY clamped to [1, 16] when either filter is
    // anisotropic, and 1 otherwise.
    const float anisotropy = s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC
                                 ? (float)std::max<DWORD>(1, std::min<DWORD>(16, s[D3DSAMP_MAXANISOTROPY]))
                                 : 1.0f;
    if (cache.anisotropy != anisotropy) {
      gl.TexParameterf(target, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, cache.anisotropy = anisotropy);
      gl.GetError();  // drivers without anisotropic filtering refuse the name
    }
    // The LOD bias state holds a float's bits and is passed on unchanged.
    const float bias = AsFloat(s[D3DSAMP_MIPMAPLODBIAS]);
    if (cache.lodBias != bias) gl.TexParameterf(target, GL_TEXTURE_LOD_BIAS, cache.lodBias = bias);
  }
}

bool CDevice::SetupVertexInput(const Program& program, CVertexDeclaration* decl, GLuint upBuffer, UINT upStride) {
  const GlApi& gl = m_gl;
  // Each attribute is matched to a declaration element by usage and usage index. Locations the
  // linker dropped are skipped.
  for (const Program::Attribute& a : program.attributes) {
    if (a.location < 0) continue;
    // Attribute state is remembered only for locations below kRememberedAttribs. Higher locations
    // are reapplied on every draw.
    VertexAttrib* last = a.location < kRememberedAttribs ? &m_attribs[a.location] : nullptr;
    VertexAttrib next;
    next.known = true;
    const D3DVERTEXELEMENT9* e = decl->Find(a.usage, a.index);
    if (e) {
      UINT offset;
      if (upBuffer) {
        next.buffer = upBuffer;
        next.stride = (GLsizei)upStride;
        offset = 0;
      } else {
        // Draw has already checked that each element's stream has a buffer and a nonzero stride.
        Stream& s = m_streams[e->Stream];
        next.buffer = s.buffer->data().glBuffer(GL_ARRAY_BUFFER);
        next.stride = (GLsizei)s.stride;
        offset = s.offset;
      }
      const GlAttribFormat f = AttribFormat(e->Type);
      next.array = true;
      next.size = f.size;
      next.type = f.type;
      next.normalized = f.normalized;
      next.offset = (uintptr_t)offset + e->Offset;
    }
    // Unchanged attributes are skipped, avoiding a buffer bind and pointer call per attribute per
    // draw.
    if (last && *last == next) continue;
    if (next.array) {
      gl.BindBuffer(GL_ARRAY_BUFFER, next.buffer);
      gl.VertexAttribPointer((GLuint)a.location, next.size, next.type, next.normalized, next.stride,
                             reinterpret_cast<const void*>(next.offset));
      gl.EnableVertexAttribArray((GLuint)a.location);
    } else {
      // An attribute the declaration does not supply reads the constant (0, 0, 0, 1).
      gl.DisableVertexAttribArray((GLuint)a.location);
      gl.VertexAttrib4f((GLuint)a.location, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (last) *last = next;
  }
  // No failure is reported, so the result is always true.
  return true;
}

// Resets every remembered attribute to a default VertexAttrib, so SetupVertexInput does not skip
// attributes on stale remembered state.
void CDevice::ForgetVertexInput() {
  for (VertexAttrib& a : m_attribs) a = VertexAttrib();
}

}  // namespace kvr_d3d9
