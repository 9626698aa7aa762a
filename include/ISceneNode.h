// A node of a 3D scene: a named transform (scale, Euler angles, position) with a world matrix, a
// parent and ordered children, and optionally one renderer instance placed in the renderer
// scene. World = local · parent's rotation · parent's world position: the parent's scale is not
// inherited and only the parent's own angles turn a child.
//
// Results: 0 on success; 1 means nothing was done (already attached, not a child, no instance to
// cast shadows); E_FAIL a missing argument or a missing object (instance, parent, handle,
// children). Identity in the tree and the scene lists is the name id.
//
// The interfaces that extend ISceneNode derive from it virtually, so one implementation of these
// slots serves the whole family. Convert between them implicitly, with static_cast or by
// QueryInterface; never by reinterpret_cast.
#pragma once

#include <IKVRObject.h>
#include <IRenderer.h>
#include <KVRMath.h>

inline constexpr IID IID_ISceneNode = {0x65B84B76, 0x447F, 0x43C2, {0xA5, 0x17, 0x83, 0x35, 0xB8, 0xBF, 0x43, 0x4C}};
inline constexpr IID IID_ISceneNodeIterator = {
    0x4CC92FFC, 0xEFBB, 0x4F36, {0xBA, 0xA7, 0x93, 0xA8, 0x11, 0xDD, 0x8D, 0xD3}};

struct ISceneNodeIterator;

struct ISceneNode : public IKVRObject {
  // The node and its descendants; the node alone.
  virtual HRESULT GetBoundingBox(KVR_Scenes::BoundingBox* out) = 0;
  virtual HRESULT GetOwnBoundingBox(KVR_Scenes::BoundingBox* out) = 0;
  virtual HRESULT GetWorldMatrix(KVR_Scenes::Matrix4* out) = 0;
  virtual HRESULT GetLocalMatrix(KVR_Scenes::Matrix4* out) = 0;
  // Position from row 3, angles from the rotation part; the scale is kept.
  virtual HRESULT SetFromMatrix(const KVR_Scenes::Matrix4* matrix) = 0;
  virtual HRESULT SetUniformScale(float scale) = 0;
  virtual HRESULT SetScale(const KVR_Scenes::Vector4* scale) = 0;
  virtual HRESULT GetScale(KVR_Scenes::Vector4* out) = 0;
  virtual HRESULT SetPosition(const KVR_Scenes::Vector4* position) = 0;  // relative to the parent
  virtual HRESULT GetPosition(KVR_Scenes::Vector4* out) = 0;
  virtual HRESULT GetWorldPosition(KVR_Scenes::Vector4* out) = 0;
  // Radians about x, y and z; x and y are folded into 0..2pi, z is kept as given.
  virtual HRESULT SetRotation(const KVR_Scenes::Vector4* angles) = 0;
  virtual HRESULT GetRotation(KVR_Scenes::Vector4* out) = 0;
  // Render options: the node's instance, then every descendant; E_FAIL without an instance.
  virtual HRESULT SetVisible(bool visible) = 0;
  virtual HRESULT SetCulling(bool culling) = 0;
  virtual HRESULT SetWireframe(bool wireframe) = 0;
  virtual HRESULT SetFaceCull(int32_t mode) = 0;  // 0 none, 1 clockwise, 2 counter-clockwise
  virtual HRESULT SetCastShadow(bool cast) = 0;   // this node only
  virtual HRESULT GetChildIterator(ISceneNodeIterator** out) = 0;
  // Refused for the node itself, its ancestors and a node that already has a parent.
  virtual HRESULT AttachChild(ISceneNode* child) = 0;
  virtual HRESULT DetachChild(ISceneNode* child) = 0;
  virtual HRESULT DetachAll() = 0;  // the children keep their matrices
  virtual HRESULT DetachFromParent() = 0;
  // Called by the tree operations: stores the parent and keeps the scene's kind lists in step.
  virtual HRESULT SetParent(ISceneNode* parent) = 0;
  virtual HRESULT GetParent(ISceneNode** out) = 0;  // a new reference
  // Takes the node's renderer objects out of the renderer scene, and puts them in again for true.
  virtual HRESULT RegisterInScene(bool add) = 0;
  virtual HRESULT Update(float dt) = 0;
  virtual HRESULT UpdateTransform() = 0;  // this node's world matrix, then its children's
  virtual HRESULT GetRendererInstance(IRenderer::IInstance** out) = 0;
  virtual HRESULT GetSceneHandle(IUnknown** out) = 0;
};

// Walks a node's live child list by position (-1 before the first child): children attached or
// detached meanwhile shift the positions.
struct ISceneNodeIterator : public IKVRObject {
  virtual HRESULT Next() = 0;  // 1 when past the last child
  virtual HRESULT Prev() = 0;  // 1 when before the first child
  // The child at the position by ObjectType code: 0 IKVRObject, 13 ISceneNode, 15 IVectorSceneNode,
  // 17 IMeshSceneNode, 18 ICameraSceneNode, 19 IFPCameraSceneNode, 21 ILightSceneNode,
  // 22 ISceneManager.
  virtual HRESULT Get(int32_t type, void** out) = 0;
  virtual HRESULT GetObject(IKVRObject** out) = 0;  // the first child before the first Next
};
