// The glow particle library's public face: the exported factory, the exception type, the
// library, file and emitter interfaces and the host's byte stream. Plain abstract classes,
// no reference counting. Depends only on GlowGraphics.h. Nothing here is thread-safe.
// The library never calls the engine core, never draws except through the host's device,
// never keeps the host's stream, and reports failures by exceptions only.
#pragma once

#include "GlowGraphics.h"

#define GLOW_API __attribute__((visibility("default")))

namespace GlowParticles {

class GLOW_API CGlowException {
public:
    CGlowException();
    CGlowException(char* text);
    CGlowException(const CGlowException& other);
    CGlowException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CGlowException& operator=(const CGlowException& other);
    ~CGlowException();
    const char* GetExceptionMessage() const;

private:
    char* m_text;
};

// The host's byte stream. The host creates and destroys it; the library never deletes it.
class IGlowFileIO {
public:
    virtual int Read(void* buffer, int size) = 0;
    virtual int Write(const void* buffer, int size) = 0;
    virtual int Seek(int offset, int origin) = 0; // 0 start, 1 current, 2 end
    virtual int Tell() = 0;
};

// Asked for each moving particle when an emitter has colliders. A nonzero result is a hit;
// the collider may change the position, velocity and direction copies and sets *hitTime.
class IGlowCollider {
public:
    virtual int Collide(float time, float* position, float* velocity, float* direction, float remaining,
                        float size, float reserved, int index, float* hitTime, void* context) = 0;
};

struct GlowEmitCallbackData {
    float x, y, z;
    float dx, dy, dz;
    float angle;
};
typedef void (*GlowEmitCallback)(GlowEmitCallbackData* data, void* userData);

class IGlowParticleEmitter {
public:
    virtual void ClearParticles() = 0;
    virtual int Render(int maxParticles, bool randomPick) = 0;
    virtual int RenderAll() = 0;
    virtual void Update(float time, float dt, float x, float y, float z, bool emit) = 0;
    virtual void UpdateInPlace(float time, float dt) = 0;
    virtual void MoveParticles(float time, float dt) = 0;
    virtual bool IsVolume() = 0;
    virtual const char* GetName() = 0;
    virtual void SetOrientation(const float rows[3][4]) = 0;
    virtual void SetTransform(const float rows[3][4]) = 0;
    virtual void SetGlobalVelocity(float x, float y, float z) = 0;
    virtual void GetGlobalVelocity(float* x, float* y, float* z) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual void GetColor(float* r, float* g, float* b, float* a) = 0;
    virtual bool HasParticles() = 0;
    virtual int GetParticleCount() = 0;
    virtual void AddCollider(IGlowCollider* collider) = 0;
    virtual void SetOffset(float x, float y, float z) = 0;
    virtual void GetOffset(float* x, float* y, float* z) = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    virtual void SetEmitCallback(GlowEmitCallback callback, void* userData) = 0;
    virtual void SetTag(int tag) = 0;
    virtual int GetTag() = 0;
    virtual float GetFactor() = 0;
    virtual bool IsInfinite() = 0;
    virtual ~IGlowParticleEmitter() {}
};

class IGlowFile {
public:
    virtual void CreateDeviceObjects() = 0;
    virtual void DestroyDeviceObjects() = 0;
    virtual IGlowParticleEmitter* CreateEmitter(const char* name) = 0;
    virtual int GetEmitterCount() = 0;
    virtual IGlowParticleEmitter* FindEmitter(const char* name) = 0;
    virtual IGlowParticleEmitter* GetEmitter(int index) = 0;
    virtual void RestoreDeviceObjects() = 0;
    virtual ~IGlowFile() {}
};

class IGlowParticleLibrary {
public:
    virtual IGlowFile* LoadGlowFile(IGlowFileIO* stream) = 0;
    virtual IGlowFile* LoadGlowFileFromPath(const char* path) = 0;
    virtual int SetDevice(GlowGraphics::IDevice* device) = 0;
    virtual void DestroyDeviceObjects() = 0;
    virtual ~IGlowParticleLibrary() {}
};

} // namespace GlowParticles

extern "C" {
GLOW_API GlowParticles::IGlowParticleLibrary* CreateParticleLibrary(unsigned requestedVersion);
GLOW_API void DestroyParticleLibrary(GlowParticles::IGlowParticleLibrary* library);
}
