// 2D drawing of the renderer: points, lines, polygons and circles, textured quads and sprite
// cells, all in back-buffer pixels through the passes of the 2D effect's technique. Lines and
// polygons are batched across calls; textured quads are drawn one call per run of records with
// the same texture and blend flags, less the rows where their texture is clear. Work outside the
// clip never reaches the device.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CKVRRenderer.h"
#include "clear_rows.h"
#include "int32_clamp.h"
#include "inv_mask.h"
#include "renderer_log.h"
#include "texture_target.h"

namespace {

// Indices of the passes of the 2D effect's technique, as BeginPass takes them. Each of the three
// texture modes has an additive twin, and points, lines and polygons each have opaque and
// transparent passes, with an antialiased variant for lines.
enum Pass2D : UINT {
  PASS_TEXTURE_OPAQUE = 0,
  PASS_TEXTURE_OPAQUE_ADD = 1,
  PASS_TEXTURE_EXPLICIT = 2,
  PASS_TEXTURE_EXPLICIT_ADD = 3,
  PASS_TEXTURE_MODULATE = 4,
  PASS_TEXTURE_MODULATE_ADD = 5,
  PASS_OPAQUE_POINT = 6,
  PASS_TRANSPARENT_POINT = 7,
  PASS_OPAQUE_LINE = 8,
  PASS_OPAQUE_LINE_AA = 9,
  PASS_TRANSPARENT_LINE = 10,
  PASS_TRANSPARENT_LINE_AA = 11,
  PASS_OPAQUE_POLYGON = 12,
  PASS_TRANSPARENT_POLYGON = 13,
};

// The messages of one kind of primitive.
struct PrimitiveMessages {
  // One message per failing step, so that DrawBatch reports lines and polygons through the same
  // code.
  const char* beginTransparent;
  const char* beginOpaque;
  const char* declaration;
  const char* draw;
  const char* endPass;
};

const PrimitiveMessages kLineMessages = {
    "failure to begin pass for transparent lines", "failure to begin pass for opaque lines",
    "failure to set vertex declaration for 2D lines", "failure to draw 2D lines", "failure to end pass for 2D lines"};
const PrimitiveMessages kPolygonMessages = {
    "failure to begin pass for transparent polygons", "failure to begin pass for opaque polygons",
    "failure to set vertex declaration for 2D polygons", "failure to draw 2D polygons",
    "failure to end pass for 2D polygons"};

// A step failed after BeginPass: the pass is ended (its own result is not needed) so that the
// next 2D draw can begin one again, and the step's failure is returned.
HRESULT EndFailedPass(ID3DXEffect* effect, HRESULT hr) {
  effect->EndPass();
  return hr;
}

// A quad that lays its texels one to one on whole pixels: unturned, at the size of what it shows
// (the corners sit half a pixel before the pixel centres, so every centre falls on a texel's).
// Point and linear filtering read the same texel there.
bool TexelsOnPixels(const IRenderer::Sprite2DRecord& record, const D3DSURFACE_DESC& desc) {
  if (record.head.angle != 0.0f) return false;
  // The size of what the quad shows comes from the source rectangle or else the whole texture. The
  // arithmetic is 64-bit, so a reversed or extreme rectangle cannot overflow.
  const int64_t w = record.sourceRect ? int64_t{record.sourceRect->right} - record.sourceRect->left : int64_t{desc.Width};
  const int64_t h = record.sourceRect ? int64_t{record.sourceRect->bottom} - record.sourceRect->top : int64_t{desc.Height};
  const int64_t right = int64_t{record.head.x} + record.width, bottom = int64_t{record.head.y} + record.height;
  // A right or bottom edge beyond the int32 range is clamped by AppendQuad, so the drawn size
  // would differ from the record's. Such a quad is refused here.
  return w == record.width && h == record.height && right == ClampToInt32(right) && bottom == ClampToInt32(bottom);
}

}  // namespace

HRESULT CKVRRenderer::DrawPoints(uint32_t count, const Vertex2D* vertices, bool transparent, float pointSize,
                                 const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    // A null array is accepted only with a count of 0.
    if (count && !vertices) return E_POINTER;
    std::vector<ColourVertex2D> points;
    points.reserve(count);
    // The clip is passed by address, so ClampClipRect can replace it before any point is tested
    // against it.
    ClampClipRect(&clip);
    for (uint32_t i = 0; i < count; ++i) {
      const ColourVertex2D point = ToColourVertex(vertices[i]);
      if (!IsOutsideClip(clip, &point.x, 1, 0)) points.push_back(point);
    }
    // When every point is outside the clip, nothing touches the device, not even Begin2DMode.
    if (points.empty()) return S_OK;
    HRESULT hr = Begin2DMode(clip);
    if (FAILED(hr)) return hr;
    ID3DXEffect* effect = pEffect_2D.effect;
    // The point size is set before BeginPass, which applies the effect's parameters for the pass.
    if (FAILED(hr = effect->SetFloat(pEffect_2D.PointSize_2D, pointSize))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to set point size");
      return hr;
    }
    if (FAILED(hr = effect->BeginPass((transparent & 1) ? PASS_TRANSPARENT_POINT : PASS_OPAQUE_POINT))) {
      KVR_REPORT(logger, LOG_ERROR, hr, (transparent & 1) ? "failure to begin pass for transparent points"
                                                          : "failure to begin pass for opaque points");
      return hr;
    }
    if (FAILED(hr = device->SetVertexDeclaration(decl_2D_primitives))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to set vertex declaration for 2D points");
      return EndFailedPass(effect, hr);
    }
    if (FAILED(hr = device->DrawPrimitiveUP(D3DPT_POINTLIST, static_cast<UINT>(points.size()), points.data(),
                                            sizeof(ColourVertex2D)))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to draw 2D points");
      return EndFailedPass(effect, hr);
    }
    // A failed EndPass is only reported. There is nothing left to end.
    if (FAILED(hr = effect->EndPass())) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to end pass for 2D points");
      return hr;
    }
    return S_OK;
  });
}

// The shared scheme of lines and polygons: everything pending up to the last terminating code
// of this call is drawn in one call and the batch starts again with the rest.
HRESULT CKVRRenderer::DrawBatch(PrimitiveBatch& batch, bool lines, uint32_t count, const Vertex2D* vertices,
                                const void* codes, UINT pass, const Rect* clip) {
  // The codes are read as 32-bit values for lines and as bytes for polygons. The same cast is used
  // in code below.
  auto append = [&](uint32_t from, uint32_t to) {
    if (lines)
      batch.AppendLines(to - from, vertices + from, static_cast<const uint32_t*>(codes) + from);
    else
      batch.AppendPolygons(to - from, vertices + from, static_cast<const uint8_t*>(codes) + from);
  };
  auto code = [&](uint32_t i) -> uint32_t {
    return lines ? static_cast<const uint32_t*>(codes)[i] : static_cast<const uint8_t*>(codes)[i];
  };
  if (count && (!vertices || !codes)) return E_POINTER;
  // end becomes one past the last nonzero code. With codes {0,0,2,0,0}, end is 3: vertices 0 to 2
  // are drawn with what was pending, and vertices 3 and 4 start the next batch.
  uint32_t end = count;
  while (end > 0 && code(end - 1) == 0) --end;
  // Without any terminating code, the whole call is only queued. A later call that ends a
  // primitive draws it.
  if (end == 0) {
    append(0, count);
    return S_OK;
  }
  append(0, end);
  const UINT perPrimitive = lines ? 2 : 3;
  // Whole primitives only, from the index count: 12 indices make 6 lines or 4 triangles.
  const UINT primitives = static_cast<UINT>(batch.indices.size() / perPrimitive);
  ClampClipRect(&clip);
  // The whole batch is tested against the clip at once. If it lies entirely outside, nothing is
  // drawn, but the batch is still reset below, so that work is dropped.
  if (primitives > 0 && !IsOutsideClip(clip, &batch.vertices[0].x, batch.vertices.size(), 5)) {
    const PrimitiveMessages& messages = lines ? kLineMessages : kPolygonMessages;
    HRESULT hr = Begin2DMode(clip);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = pEffect_2D.effect->BeginPass(pass))) {
      // Lines have two transparent passes, 10 and 11, both at or above PASS_TRANSPARENT_LINE.
      // Polygons have one.
      const bool transparent = lines ? pass >= PASS_TRANSPARENT_LINE : pass == PASS_TRANSPARENT_POLYGON;
      KVR_REPORT(logger, LOG_ERROR, hr, "%s", transparent ? messages.beginTransparent : messages.beginOpaque);
      return hr;
    }
    if (FAILED(hr = device->SetVertexDeclaration(decl_2D_primitives))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "%s", messages.declaration);
      return EndFailedPass(pEffect_2D.effect, hr);
    }
    // 16-bit indices while the vertices fit in them; a larger batch draws the same with 32 bits.
    const UINT vertexCount = static_cast<UINT>(batch.vertices.size());
    const D3DPRIMITIVETYPE type = lines ? D3DPT_LINELIST : D3DPT_TRIANGLELIST;
    // Up to 65536 vertices, the highest index is 65535, which fits the narrowed 16-bit copy.
    if (vertexCount <= 0x10000) {
      std::vector<uint16_t> indices16(batch.indices.begin(), batch.indices.end());
      hr = device->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, indices16.data(), D3DFMT_INDEX16,
                                          batch.vertices.data(), sizeof(ColourVertex2D));
    } else {
      hr = device->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, batch.indices.data(), D3DFMT_INDEX32,
                                          batch.vertices.data(), sizeof(ColourVertex2D));
    }
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "%s", messages.draw);
      return EndFailedPass(pEffect_2D.effect, hr);
    }
    if (FAILED(hr = pEffect_2D.effect->EndPass())) {
      KVR_REPORT(logger, LOG_ERROR, hr, "%s", messages.endPass);
      return hr;
    }
  }
  // Reached after a draw, a batch outside the clip, or a batch without whole primitives. In every
  // case the pending work up to end is gone.
  batch.Reset();
  append(end, count);
  return S_OK;
}

HRESULT CKVRRenderer::DrawLines(uint32_t count, const Vertex2D* vertices, const uint32_t* codes, bool transparent,
                                bool antialiased, const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    const bool aa = antialiased & 1;
    // Only the low bit of each flag chooses among the four line passes.
    const UINT pass = (transparent & 1) ? (aa ? PASS_TRANSPARENT_LINE_AA : PASS_TRANSPARENT_LINE)
                                        : (aa ? PASS_OPAQUE_LINE_AA : PASS_OPAQUE_LINE);
    return DrawBatch(pending_lines, true, count, vertices, codes, pass, clip);
  });
}

HRESULT CKVRRenderer::DrawPolygons(uint32_t count, const Vertex2D* vertices, const uint8_t* codes, bool transparent,
                                   const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    const UINT pass = (transparent & 1) ? PASS_TRANSPARENT_POLYGON : PASS_OPAQUE_POLYGON;
    return DrawBatch(pending_polygons, false, count, vertices, codes, pass, clip);
  });
}

HRESULT CKVRRenderer::DrawCirclePoints(uint32_t count, const Circle2D* circles, bool transparent, float pointSize,
                                       const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    // The device check is left to DrawPoints, so a call that yields no points succeeds even
    // without a device.
    if (count && !circles) return E_POINTER;
    const std::vector<Vertex2D> points = CirclePoints(count, circles);
    if (points.empty()) return S_OK;
    return DrawPoints(static_cast<uint32_t>(points.size()), points.data(), transparent, pointSize, clip);
  });
}

HRESULT CKVRRenderer::DrawCircles(uint32_t count, const Circle2D* circles, bool transparent, bool antialiased,
                                  const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (count && !circles) return E_POINTER;
    const std::vector<Vertex2D> points = CirclePoints(count, circles);
    if (points.empty()) return S_OK;
    std::vector<uint32_t> codes;
    codes.reserve(points.size());
    // The codes must line up one to one with the points. Each circle gets segments − 1 zeros and
    // then a 2, and a circle without segments adds none. Three 8-segment circles give 24 codes,
    // nonzero at 7, 15 and 23, so DrawBatch draws all of them in one call.
    for (uint32_t c = 0; c < count; ++c) {
      if (circles[c].segments == 0) continue;
      codes.insert(codes.end(), circles[c].segments - 1, 0u);
      codes.push_back(2u);
    }
    return DrawLines(static_cast<uint32_t>(points.size()), points.data(), codes.data(), transparent, antialiased,
                     clip);
  });
}

HRESULT CKVRRenderer::DrawFilledCircles(uint32_t count, const Circle2D* circles, bool transparent,
                                        const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (count && !circles) return E_POINTER;
    const std::vector<Vertex2D> points = CirclePoints(count, circles);
    if (points.empty()) return S_OK;
    std::vector<uint8_t> codes;
    codes.reserve(points.size());
    for (uint32_t c = 0; c < count; ++c) {
      if (circles[c].segments == 0) continue;
      codes.insert(codes.end(), circles[c].segments - 1, uint8_t{0});
      // Polygons use byte codes, so each circle ends with a 1 rather than the 2 used for lines.
      codes.push_back(uint8_t{1});
    }
    return DrawPolygons(static_cast<uint32_t>(points.size()), points.data(), codes.data(), transparent, clip);
  });
}

ITextureTarget* CKVRRenderer::OwnTexture(ITexture2D* texture) {
  if (!texture) return nullptr;
  // Textures of another implementation fail the cast. Textures of another renderer, or ones
  // without a D3D texture, are refused as well.
  ITextureTarget* own = dynamic_cast<ITextureTarget*>(texture);
  return own && own->GetOwner() == this && own->GetD3DTexture() ? own : nullptr;
}

HRESULT CKVRRenderer::DrawTextures(uint32_t count, const Sprite2DRecord* records, const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    if (count && !records) return E_POINTER;
    ClampClipRect(&clip);
    // The 2D mode is begun once for the whole call, even when count is 0.
    HRESULT hr = Begin2DMode(clip);
    if (FAILED(hr)) return hr;
    HRESULT result = S_OK;
    std::vector<TexturedVertex2D> quads;
    std::vector<const Sprite2DRecord*> quadRecords;  // the record of each quad
    for (uint32_t first = 0; first < count;) {
      const Sprite2DRecord& head = records[first];
      // A run is a stretch of neighbouring records with the same texture and blend flags. Records
      // A, A, B, A make three runs and three draws.
      uint32_t last = first + 1;
      while (last < count && records[last].texture == head.texture &&
             records[last].modulateAlpha == head.modulateAlpha && records[last].additive == head.additive)
        ++last;
      const uint32_t runBegin = first;
      first = last;
      // Records without a texture of this renderer draw nothing; the others still do.
      ITextureTarget* texture = OwnTexture(head.texture);
      if (!texture) {
        // The error is remembered and returned at the end unless a harder failure returns first.
        result = E_INVALIDARG;
        continue;
      }
      D3DSURFACE_DESC desc = {};
      if (FAILED(hr = texture->GetD3DTexture()->GetLevelDesc(0, &desc))) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to get desc for texture while drawing 2D texture");
        return hr;
      }
      quads.clear();
      quadRecords.clear();
      quads.reserve(4 * static_cast<size_t>(last - runBegin));
      for (uint32_t i = runBegin; i < last; ++i) {
        const size_t before = quads.size();
        AppendQuad(records[i], desc, clip, quads);
        // AppendQuad drops quads outside the clip. quadRecords keeps exactly the records whose
        // quads were kept, for the row trimming below.
        if (quads.size() != before) quadRecords.push_back(&records[i]);
      }
      if (quads.empty()) continue;
      // The mask is taken from the run's first record only. Later records differ from it only in
      // their per-vertex colour.
      const D3DXVECTOR4 mask = InvMask(desc.Format, head.head.r, head.head.g, head.head.b, head.head.a);
      ID3DXEffect* effect = pEffect_2D.effect;
      if (FAILED(hr = effect->SetVector(pEffect_2D.inv_mask, &mask))) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to set inv mask for texture while drawing 2D texture");
        return hr;
      }
      if (FAILED(hr = effect->SetTexture(pEffect_2D.texture, texture->GetD3DTexture()))) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to set 2D texture");
        return hr;
      }
      const bool additive = head.additive != 0;
      UINT pass;
      // The choice comes from the run's first record. modulateAlpha wins. Otherwise any alpha
      // other than 1 takes the explicit pass: an additive record with alpha 0.5 gets
      // PASS_TEXTURE_EXPLICIT_ADD.
      if (head.modulateAlpha)
        pass = additive ? PASS_TEXTURE_MODULATE_ADD : PASS_TEXTURE_MODULATE;
      else if (head.head.a != 1.0f)
        pass = additive ? PASS_TEXTURE_EXPLICIT_ADD : PASS_TEXTURE_EXPLICIT;
      else
        pass = additive ? PASS_TEXTURE_OPAQUE_ADD : PASS_TEXTURE_OPAQUE;
      if (FAILED(hr = effect->BeginPass(pass))) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin pass for 2D textures");
        return hr;
      }
      if (FAILED(hr = device->SetVertexDeclaration(decl_texture_quads))) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to set vertex declaration for 2D textures");
        return EndFailedPass(effect, hr);
      }
      // Software GL pays on every pixel for what a state might do, so two states the pass sets are
      // eased where that gives the same pixels: point filtering when every quad lays texels on
      // pixels, and no blending when the mask's alpha of 1 (a texture without alpha) makes every
      // pixel of the modulating pass opaque. End puts the pass's own states back.
      const bool texelsOnPixels = std::all_of(records + runBegin, records + last,
                                              [&](const Sprite2DRecord& r) { return TexelsOnPixels(r, desc); });
      if (texelsOnPixels) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      }
      if (pass == PASS_TEXTURE_MODULATE && mask.w >= 1.0f) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      // Four corners a quad, drawn through the shared 0,1,2, 2,1,3 pattern in parts that 16-bit
      // indices reach.
      const size_t quadCount = quads.size() / 4;
      if (quad_indices.size() < 6 * std::min(quadCount, kQuadsPerDraw)) {
        // The index list grows at least to the run's size and to double what it holds, capped at
        // kQuadsPerDraw. Holding 3 quads and needing 4, it grows to 6. Existing entries are never
        // rebuilt, since quad q always uses 4q to 4q + 3.
        const size_t have = quad_indices.size() / 6, want = std::min(std::max(quadCount, 2 * have), kQuadsPerDraw);
        for (size_t q = have; q < want; ++q) {
          const uint16_t v = static_cast<uint16_t>(4 * q);
          quad_indices.insert(quad_indices.end(), {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1),
                                                   uint16_t(v + 3)});
        }
      }
      // In the blending pass of a texture with alpha, rows whose texels are all clear leave the
      // target exactly as it was (a source alpha of 0): a scissor over the rows the run's quads
      // can change leaves the others out of the one draw, and every pixel drawn is what it was.
      RowCoverage* coverage = pass == PASS_TEXTURE_MODULATE && mask.w == 0.0f && !current_render_target
                                  ? texture->Coverage()
                                  : nullptr;
      const Rect shown = clip ? *clip
                              : Rect{0, 0, static_cast<int32_t>(display_mode.width),
                                     static_cast<int32_t>(display_mode.height)};
      bool trim = coverage != nullptr;
      // Each range starts inverted, with its top at the bottom of the shown area and its bottom at
      // its top, so the first quad's min and max set it.
      int32_t changeTop = shown.bottom, changeBottom = shown.top, coverTop = shown.bottom, coverBottom = shown.top;
      if (trim) {
        const std::vector<uint8_t>& clearRows = coverage->ClearRows(texture->GetD3DTexture());
        for (const Sprite2DRecord* record : quadRecords) {
          const int64_t quadBottom = int64_t{record->head.y} + record->height;
          int32_t top = 0, bottom = 0;
          // Any quad that is turned, shows a source rectangle, has an overflowing bottom, or that
          // RowsThatChange refuses turns trimming off for the whole run.
          trim = record->head.angle == 0.0f && !record->sourceRect && quadBottom == ClampToInt32(quadBottom) &&
                 RowsThatChange(clearRows, record->head.y, record->height, shown.top, shown.bottom,
                                record->flipV != 0, texelsOnPixels, top, bottom);
          if (!trim) break;
          // The cover range is the rows the quads span within the shown area. The change range is
          // the rows they can alter.
          coverTop = std::min(coverTop, std::max(record->head.y, shown.top));
          coverBottom = std::max(coverBottom, static_cast<int32_t>(std::min<int64_t>(quadBottom, shown.bottom)));
          // A quad whose rows are all clear alters nothing and does not widen the change range.
          if (top == bottom) continue;
          changeTop = std::min(changeTop, top);
          changeBottom = std::max(changeBottom, bottom);
        }
        // Trimmed only where that leaves rows out and keeps some.
        trim = trim && changeTop < changeBottom && (changeTop > coverTop || changeBottom < coverBottom);
      }
      if (trim) {
        const RECT scissor = {shown.left, changeTop, shown.right, changeBottom};
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        device->SetScissorRect(&scissor);
      }
      for (size_t done = 0; done < quadCount && SUCCEEDED(hr);) {
        // Each part starts at its own quad's vertices, so the same index prefix, built for at most
        // kQuadsPerDraw quads, serves every part. Drawing stops at the first failed part.
        const size_t n = std::min(quadCount - done, kQuadsPerDraw);
        hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(4 * n), static_cast<UINT>(2 * n),
                                            quad_indices.data(), D3DFMT_INDEX16, &quads[4 * done],
                                            sizeof(TexturedVertex2D));
        done += n;
      }
      if (trim) {
        // Begin2DMode is run again to restore the state the scissor changed. Its failure counts
        // only when the draws succeeded.
        const HRESULT restored = Begin2DMode(clip);
        if (SUCCEEDED(hr)) hr = restored;
      }
      if (FAILED(hr)) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to draw 2D textures");
        return EndFailedPass(effect, hr);
      }
      if (FAILED(hr = effect->EndPass())) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to end pass for 2D textures");
        return hr;
      }
    }
    // The result is E_INVALIDARG when some run lacked a texture of this renderer, and S_OK
    // otherwise.
    return result;
  });
}

void CKVRRenderer::AppendQuad(const Sprite2DRecord& record, const D3DSURFACE_DESC& desc, const Rect* clip,
                              std::vector<TexturedVertex2D>& out) const {
  float uL = 0, vT = 0, uR = 1, vB = 1;
  if (record.sourceRect) {
    const float w = static_cast<float>(desc.Width), h = static_cast<float>(desc.Height);
    // Source pixels become texture coordinates by dividing by the texture size: a left edge of 32
    // on a 128-wide texture gives 0.25.
    uL = static_cast<float>(record.sourceRect->left) / w;
    vT = static_cast<float>(record.sourceRect->top) / h;
    uR = static_cast<float>(record.sourceRect->right) / w;
    vB = static_cast<float>(record.sourceRect->bottom) / h;
  }
  if (record.flipU) {
    uL = 1.0f - uL;
    uR = 1.0f - uR;
  }
  if (record.flipV) {
    vT = 1.0f - vT;
    vB = 1.0f - vB;
  }
  const Draw2DRecord& head = record.head;
  // The corners sit half a pixel before the pixel grid. The far edges are clamped to int32 before
  // the shift, the same way TexelsOnPixels expects.
  const float x0 = static_cast<float>(head.x) - 0.5f, y0 = static_cast<float>(head.y) - 0.5f;
  const float x1 = static_cast<float>(ClampToInt32(int64_t{head.x} + record.width)) - 0.5f;
  const float y1 = static_cast<float>(ClampToInt32(int64_t{head.y} + record.height)) - 0.5f;
  const uint32_t color = QuadColor(head.r, head.g, head.b, head.a);
  // The corners in the order of the shared index pattern: triangles (0, 1, 2) and (2, 1, 3).
  TexturedVertex2D quad[4] = {{x0, y0, 0, 1, color, uL, vT}, {x1, y0, 0, 1, color, uR, vT},
                              {x0, y1, 0, 1, color, uL, vB}, {x1, y1, 0, 1, color, uR, vB}};
  if (head.angle != 0.0f) {
    // Without a pivot, the quad turns about its own centre, which is measured from the shifted
    // corner.
    const D3DXVECTOR2 centre = head.pivot ? D3DXVECTOR2(head.pivot[0], head.pivot[1])
                                          : D3DXVECTOR2(x0 + 0.5f * static_cast<float>(record.width),
                                                        y0 + 0.5f * static_cast<float>(record.height));
    D3DXMATRIX rotation;
    // A scale of 1 and no translation, so the matrix only rotates by the angle about the centre.
    D3DXMatrixAffineTransformation2D(&rotation, 1.0f, &centre, head.angle, nullptr);
    D3DXVECTOR4 corners[4], turned[4];
    for (int i = 0; i < 4; ++i) corners[i] = D3DXVECTOR4(quad[i].x, quad[i].y, 0.0f, 1.0f);
    D3DXVec4TransformArray(turned, sizeof(D3DXVECTOR4), corners, sizeof(D3DXVECTOR4), &rotation, 4);
    for (int i = 0; i < 4; ++i) {
      quad[i].x = turned[i].x;
      quad[i].y = turned[i].y;
    }
  }
  // The clip test uses the turned corners, so a rotated quad is dropped only if its actual corners
  // are outside.
  if (IsOutsideClip(clip, &quad[0].x, 4, 7)) return;
  out.insert(out.end(), quad, quad + 4);
}

HRESULT CKVRRenderer::DrawSprites(uint32_t count, const SpriteFrameRecord* frames, const Rect* clip) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!device) return NoDevice(__FILE__, __LINE__);
    if (count && !frames) return E_POINTER;
    // Both vectors are sized once, so the addresses of cells taken into sourceRect stay valid
    // until DrawTextures returns.
    std::vector<Sprite2DRecord> records(count);
    std::vector<Rect> cells(count);
    HRESULT result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      const SpriteFrameRecord& frame = frames[i];
      Sprite2DRecord& record = records[i];
      record = {frame.head, frame.texture, frame.modulateAlpha, frame.additive, frame.width,
                frame.height, frame.flipU, frame.flipV, nullptr};
      ITextureTarget* texture = OwnTexture(frame.texture);
      // Zero columns or rows would divide by zero below. The frame is kept with a null texture, so
      // DrawTextures skips it.
      if (!texture || frame.columns == 0 || frame.rows == 0) {
        // No quad for this frame; the others still draw.
        record.texture = nullptr;
        result = E_INVALIDARG;
        continue;
      }
      D3DSURFACE_DESC desc = {};
      HRESULT hr = texture->GetD3DTexture()->GetLevelDesc(0, &desc);
      if (FAILED(hr)) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to get texture desc for sprite");
        return hr;
      }
      // An all-ones frame index leaves sourceRect null, so the quad shows the whole texture.
      if (frame.frameIndex == 0xFFFFFFFFu) continue;  // the whole texture
      // Cells are numbered across and then down. On a 256×128 texture with 4 columns and 2 rows, a
      // cell is 64×64, and frame 5 gives p = 320, left = 320 % 256 = 64 and top = 1 × 64, so the
      // cell is {64, 64, 128, 128}.
      const int64_t cellW = desc.Width / frame.columns, cellH = desc.Height / frame.rows;
      const int64_t p = int64_t{frame.frameIndex} * cellW;
      const int64_t left = desc.Width ? p % desc.Width : 0;
      const int64_t top = desc.Width ? (p / desc.Width) * cellH : 0;
      cells[i] = {ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + cellW), ClampToInt32(top + cellH)};
      record.sourceRect = &cells[i];
    }
    const HRESULT hr = DrawTextures(count, records.data(), clip);
    // A failure from DrawTextures takes precedence. Otherwise the E_INVALIDARG of any skipped
    // frame is returned.
    return FAILED(hr) ? hr : result;
  });
}
