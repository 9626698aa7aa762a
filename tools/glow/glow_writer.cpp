// GlowWriter: see glow_writer.h.
#include "glow_writer.h"

#include <cstring>

namespace GlowTools {

using namespace GlowParticles;

// Every layer curve is first set to a one-key constant 0. Life then starts at 50, and size and
// visibility at 1. Each over-life curve in the list starts at 1. A layer that sets nothing writes
// these values.
Layer::Layer() {
    for (Curve& c : curves) c = Curve::Const(0);
    curves[kLife] = Curve::Const(50);
    curves[kSize] = Curve::Const(1);
    curves[kVisibility] = Curve::Const(1);
    for (LayerCurve c : {kSizeOverLife, kNoiseOverLife, kVelocityOverLife, kSpinOverLife, kWeightOverLife,
                         kGlobalWeightOverLife, kVisibilityOverLife, kReservedOverLife, kOrbitOverLife,
                         kContractionOverLife, kMeshSpinOverLife})
        curves[c] = Curve::Const(1);
}

// Every emitter curve starts as a one-key constant 1, then the emission angle and spread, the two
// shape curves and the tint weight are set back to 0.
Emitter::Emitter() {
    for (Curve& c : curves) c = Curve::Const(1);
    for (EmitterCurve c : {kEmissionAngle, kEmissionSpread, kShapeAngle, kShapeSize, kTintWeight}) curves[c] = Curve::Const(0);
}

namespace {

// Builds the file bytes in little-endian order. When given a mark list, it records the offset of
// each count and string length just before writing it, so tests can later patch that spot.
class Out {
public:
    explicit Out(std::vector<FieldMark>* marks) : m_marks(marks) {}
    void U8(uint8_t v) { m_bytes.push_back(v); }
    // Low byte first: 0x1234 is written as 34 12.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    // Writes the four bytes from least to most significant: 0x12345678 becomes 78 56 34 12.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The float's bit pattern is copied out with memcpy and written as a plain 32-bit word, so
    // 1.0f (0x3F800000) becomes 00 00 80 3F.
    void F32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        U32(bits);
    }
    // The mark points at the first byte of the 32-bit count. A size above 32 bits is truncated by
    // the cast.
    void Count(size_t n) {
        Mark("count");
        U32(static_cast<uint32_t>(n));
    }
    // The length prefix grows with the string: below 255 it is one byte; from 255 to 0xFFFD it is
    // 255 then a U16; longer strings get 255, 0xFFFE, then a U32. For example, length 300 becomes
    // FF 2C 01. No terminator follows the characters.
    void String(const std::string& s) {
        Mark("string");
        if (s.size() < 255) {
            U8(static_cast<uint8_t>(s.size()));
        } else {
            U8(255);
            if (s.size() < 0xFFFE) {
                U16(static_cast<uint16_t>(s.size()));
            } else {
                U16(0xFFFE);
                U32(static_cast<uint32_t>(s.size()));
            }
        }
        Bytes(s.data(), s.size());
    }
    void Bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    // Each key takes 28 bytes: time, value and five zero words. The smooth flag follows the keys
    // as a 32-bit word. An empty curve still writes count 0 and the flag.
    void Curve(const GlowTools::Curve& c) {
        Count(c.keys.size());
        for (const Key& k : c.keys) {
            F32(k.time);
            F32(k.value);
            for (int i = 0; i < 5; ++i) U32(0);
        }
        U32(c.smooth);
    }
    // Moves the bytes out, so it is meant to be called once, after everything is written.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    // The offset recorded is the current size, which is where the next byte will land. With no
    // mark list nothing is recorded.
    void Mark(const char* what) {
        if (m_marks) m_marks->push_back({what, m_bytes.size()});
    }
    std::vector<uint8_t> m_bytes;
    std::vector<FieldMark>* m_marks;
};

// Declared ahead because layers write their sub-emitters through it, and emitters write their
// layers, so the two recurse into each other.
void WriteEmitter(Out& out, const Emitter& e);

// Layer curves are written in four index ranges, each interleaved with other fields. The
// LayerCurve enum order must therefore match the file order of each range.
void WriteLayer(Out& out, const Layer& l) {
    // The shape id is present only when the flag is set, so readers must branch on the flag.
    out.U32(l.hasShape);
    if (l.hasShape) out.U32(l.shapeId);
    out.String(l.name);
    out.U32(l.additive);
    out.U32(l.angleMode);
    // The signed angle is stored as its 32-bit two's-complement pattern: -90 becomes 0xFFFFFFA6.
    out.U32(static_cast<uint32_t>(l.angleDegrees));
    out.U32(l.flipU);
    out.U32(l.flipV);
    out.U32(l.flags);
    // Each colour key is five floats (20 bytes); the repeat count and the random flag come after
    // all keys.
    out.Count(l.colour.keys.size());
    for (const ColorKey& k : l.colour.keys) {
        out.F32(k.time);
        out.F32(k.r);
        out.F32(k.g);
        out.F32(k.b);
        out.F32(k.a);
    }
    out.U32(l.colour.repeat);
    out.U32(l.colour.random);
    for (int c = 0; c <= kVisibilityOverLife; ++c) out.Curve(l.curves[c]);
    out.F32(l.follow);
    out.U32(l.newestFirst);
    for (int c = kReserved; c <= kReservedOverLife; ++c) out.Curve(l.curves[c]);
    // Each sub-emitter is written in full, inline, by the same routine as top-level emitters.
    out.Count(l.subEmitters.size());
    for (const Emitter& sub : l.subEmitters) WriteEmitter(out, sub);
    out.U32(l.orientationMode);
    for (float r : l.rotation) out.F32(r);
    for (int c = kElevationMin; c <= kSpinVar; ++c) out.Curve(l.curves[c]);
    out.Count(l.meshes.size());
    for (const MeshChoice& m : l.meshes) {
        out.U32(m.meshId);
        out.U32(m.weight);
        out.F32(m.scale);
        out.U32(m.randomRotation);
    }
    out.U32(l.sourceBlend);
    out.U32(l.burstCount);
    for (int c = kMeshSpin; c <= kMeshSpinOverLife; ++c) out.Curve(l.curves[c]);
    out.F32(l.pivot[0]);
    out.F32(l.pivot[1]);
}

// As with layers, the emitter curves go out in separate groups, first 0 through
// kGlobalWeightFactor, then three named curves later on, so the EmitterCurve order must match.
void WriteEmitter(Out& out, const Emitter& e) {
    for (int c = 0; c <= kGlobalWeightFactor; ++c) out.Curve(e.curves[c]);
    out.F32(e.globalVelocity[0]);
    out.F32(e.globalVelocity[1]);
    out.Curve(e.curves[kReservedFactor]);
    out.Count(e.layers.size());
    for (const Layer& l : e.layers) WriteLayer(out, l);
    out.String(e.name);
    for (float t : e.tint) out.F32(t);
    out.U32(e.evenly);
    out.U32(e.shapePoints);
    out.U32(e.reverse);
    out.U32(e.alternate);
    out.U32(e.shapeType);
    out.U32(e.volume);
    out.Curve(e.curves[kOrbitFactor]);
    out.Curve(e.curves[kContractionFactor]);
    out.Curve(e.curves[kMeshSpinFactor]);
    out.U32(e.subEmitterMode);
    out.F32(e.factor);
}

} // namespace

// Sections follow in fixed order: header, images, materials, objects, meshes, shapes, emitters,
// and a trailer of 13 zero words. Any marks are collected across the whole file.
std::vector<uint8_t> WriteGlowFile(const File& file, std::vector<FieldMark>* marks) {
    Out out(marks);
    out.U32(file.magic);
    out.U32(file.version);
    out.Count(file.images.size());
    for (const MeshImage& image : file.images) {
        out.U32(image.id);
        out.String(image.name);
        // Image bytes are copied raw after their byte count.
        out.Count(image.bytes.size());
        out.Bytes(image.bytes.data(), image.bytes.size());
    }
    out.Count(file.materials.size());
    for (const Material& m : file.materials) {
        out.U32(m.id);
        // Each material has 13 zero words before its two map slots.
        for (int i = 0; i < 13; ++i) out.U32(0);
        for (int k = 0; k < 2; ++k) {
            // Each slot writes its flag; only a set slot is followed by five words and the image
            // id.
            out.U32(m.hasMap[k]);
            if (!m.hasMap[k]) continue;
            for (uint32_t w : m.map[k].words) out.U32(w);
            out.U32(m.map[k].imageId);
        }
    }
    out.Count(file.objects.size());
    for (const Object& o : file.objects) {
        out.U32(o.type);
        out.U32(o.id);
        out.String(o.name);
        // Each object has 12 zero words between the name and the geometry.
        for (int i = 0; i < 12; ++i) out.U32(0);
        // Counts are vertices and triangles, not floats or indices: 9 floats give count 3. All
        // elements of the vectors are written either way.
        out.Count(o.positions.size() / 3);
        for (float v : o.positions) out.F32(v);
        out.Count(o.faces.size() / 3);
        for (uint32_t v : o.faces) out.U32(v);
        out.Count(o.channels.size());
        for (const UVChannel& ch : o.channels) {
            // UV counts are pairs: 8 floats give count 4.
            out.Count(ch.uvs.size() / 2);
            for (float v : ch.uvs) out.F32(v);
            out.Count(ch.faces.size() / 3);
            for (uint32_t v : ch.faces) out.U32(v);
        }
        out.U32(o.materialId);
    }
    out.Count(file.meshes.size());
    for (const Mesh& m : file.meshes) {
        out.U32(m.id);
        out.U32(m.objectId);
        for (float s : m.scale) out.F32(s);
    }
    out.Count(file.shapes.size());
    for (const Shape& s : file.shapes) {
        // Unlike the other sections, the frame count precedes the shape's name and id.
        out.Count(s.frames.size());
        out.String(s.name);
        out.U32(s.id);
        for (const Frame& f : s.frames) {
            out.Count(f.bytes.size());
            out.Bytes(f.bytes.data(), f.bytes.size());
            out.F32(f.width);
            out.F32(f.height);
        }
        // Each shape ends with two zero words and two zero bytes.
        out.U32(0);
        out.U32(0);
        out.U8(0);
        out.U8(0);
    }
    out.Count(file.emitters.size());
    for (const Emitter& e : file.emitters) WriteEmitter(out, e);
    for (int i = 0; i < 13; ++i) out.U32(0);
    return out.Take();
}

// Frame size is half the image size: a 64x32 image gives width 32 and height 16. The name is left
// empty.
Shape MakeShape(uint32_t id, std::vector<uint8_t> bytes, int imageWidth, int imageHeight) {
    Shape shape;
    shape.id = id;
    shape.frames.push_back({std::move(bytes), imageWidth / 2.0f, imageHeight / 2.0f});
    return shape;
}

} // namespace GlowTools
