// Contact sheet rasteriser: see contact_sheet.h.
#include "contact_sheet.h"

#include <algorithm>
#include <cmath>

namespace GlowTools {

// Each run of four vertices is treated as a parallelogram spanned from v0 by the edges to v1 and
// v3. Each pixel in its clamped bounding box is mapped to edge coordinates (a, b), and only pixels
// with both in [0, 1] are shaded. A trailing group of fewer than four vertices is ignored.
void DrawQuadsInto(Image& canvas, const RecordingDevice& device, int tx, int ty, int tw, int th, float sw, float sh) {
    // Scale factors from screen units to tile pixels.
    float kx = tw / sw, ky = th / sh;
    bool abgr = device.colorOrder != 0;
    for (const RecordingDevice::Draw& draw : device.draws) {
        const RecordingDevice::Texture* texture = nullptr;
        // The draw's texture is used only if the device still lists it; otherwise texel factors
        // stay 1 and the quad is drawn untextured.
        for (const RecordingDevice::Texture* t : device.textures)
            if (t == draw.texture) texture = t;
        bool additive = draw.blendDestination == 1;
        for (size_t q = 0; q + 4 <= draw.vertices.size(); q += 4) {
            const GlowParticleVertex* v = &draw.vertices[q];
            float x0 = v[0].x * kx, y0 = v[0].y * ky;
            float ax = v[1].x * kx - x0, ay = v[1].y * ky - y0; // q0 -> q1
            float bx = v[3].x * kx - x0, by = v[3].y * ky - y0; // q0 -> q3
            float det = ax * by - ay * bx;
            // Quads whose edges are nearly parallel have no usable area and would divide by about
            // zero below.
            if (std::fabs(det) < 1e-6f) continue;
            float minX = x0, maxX = x0, minY = y0, maxY = y0;
            for (int k = 1; k < 4; ++k) {
                minX = std::min(minX, v[k].x * kx), maxX = std::max(maxX, v[k].x * kx);
                minY = std::min(minY, v[k].y * ky), maxY = std::max(maxY, v[k].y * ky);
            }
            uint32_t c = v[0].colour;
            // With abgr, red is the low byte; otherwise red is bits 16 to 23. For example, with
            // abgr false, 0x80FF0000 gives red 1, green 0, blue 0 and alpha about 0.5.
            float cr = ((abgr ? c : c >> 16) & 255) / 255.0f, cg = (c >> 8 & 255) / 255.0f;
            float cb = ((abgr ? c >> 16 : c) & 255) / 255.0f, ca = (c >> 24 & 255) / 255.0f;
            // The box is clamped to the tile, so quads partly off screen draw only their visible
            // pixels.
            int x1 = std::max(0, static_cast<int>(std::floor(minX))), x2 = std::min(tw - 1, static_cast<int>(std::ceil(maxX)));
            int y1 = std::max(0, static_cast<int>(std::floor(minY))), y2 = std::min(th - 1, static_cast<int>(std::ceil(maxY)));
            for (int y = y1; y <= y2; ++y)
                for (int x = x1; x <= x2; ++x) {
                    float px = x + 0.5f - x0, py = y + 0.5f - y0;
                    // Cramer's rule solves pixel = a times edge A plus b times edge B.
                    float a = (px * by - py * bx) / det, b = (ax * py - ay * px) / det;
                    if (a < 0 || a > 1 || b < 0 || b > 1) continue;
                    // u is interpolated only along the v0 to v1 edge and v only along v0 to v3,
                    // which assumes texture axes aligned with those edges.
                    float u = v[0].u + a * (v[1].u - v[0].u), w = v[0].v + b * (v[3].v - v[0].v);
                    float tr = 1, tg = 1, tb = 1, ta = 1;
                    if (texture && texture->width > 0) {
                        // Nearest texel, clamped to the image.
                        int sx = std::min(texture->width - 1, std::max(0, static_cast<int>(u * texture->width)));
                        int sy = std::min(texture->height - 1, std::max(0, static_cast<int>(w * texture->height)));
                        const uint8_t* t = &texture->pixels[(static_cast<size_t>(sy) * texture->width + sx) * 4];
                        tr = t[0] / 255.0f, tg = t[1] / 255.0f, tb = t[2] / 255.0f, ta = t[3] / 255.0f;
                    }
                    float alpha = ca * ta;
                    uint8_t* d = &canvas.rgba[(static_cast<size_t>(ty + y) * canvas.width + tx + x) * 4];
                    float src[3] = {cr * tr, cg * tg, cb * tb};
                    for (int i = 0; i < 3; ++i) {
                        float dst = d[i] / 255.0f;
                        float out = additive ? dst + src[i] * alpha : dst * (1 - alpha) + src[i] * alpha;
                        // Additive sums are clamped at 1 before scaling and rounding.
                        d[i] = static_cast<uint8_t>(std::min(1.0f, out) * 255.0f + 0.5f);
                    }
                    // Every touched pixel becomes fully opaque.
                    d[3] = 255;
                }
        }
    }
}

} // namespace GlowTools
