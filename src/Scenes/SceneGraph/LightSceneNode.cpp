/*
 * Wraps a renderer light source in a mesh node so the light can be placed, aimed and added to the
 * renderer scene like any other node. The constructor makes the light. RegisterInScene adds the
 * light to the scene and keeps the handle it gets back. UpdateTransform copies the fourth row of
 * the node's world matrix into the light's position. Each setter forwards to the light and answers
 * E_FAIL when the light was never made, so a node whose light failed still works as a plain mesh
 * node.
 */
#include "LightSceneNode.h"

namespace KVR_Scenes {

LightSceneNode::LightSceneNode(const char* name, SceneContext* context)
    : MeshSceneNode(name, "default", "cube", context, OBJECT_TYPE_LIGHT_NODE) {
  IRenderer* renderer = g_module.renderer;
  // A missing renderer, a failed call and a null result all end the same way: light_ stays null
  // and the error is logged under the node's name.
  if (renderer == nullptr || FAILED(renderer->CreateLightSource(&light_)) || light_ == nullptr) {
    light_ = nullptr;
    KVR_LOG_ENTRY("Failed to create light source: **" + name_ + "**.", LOG_ERROR);
    return;
  }
  // The light starts pointing along +z, which matches the default of direction_.
  const float direction[3] = {0.0f, 0.0f, 1.0f};
  light_->SetDirection(direction);
}

LightSceneNode::~LightSceneNode() {
  // The scene handle is released before the light it was made for.
  ReleaseAndClear(lightHandle_);
  ReleaseAndClear(light_);
}

void* LightSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_ILightSceneNode) return static_cast<ILightSceneNode*>(this);
  return MeshSceneNode::FindInterface(iid);
}

HRESULT LightSceneNode::SetCastShadow(bool cast) { return light_ != nullptr ? light_->SetCastShadow(cast) : E_FAIL; }

HRESULT LightSceneNode::RegisterInScene(bool add) {
  SceneNode::RegisterInScene(add);
  // Any old handle is released first, so registering again never leaves two handles for one light,
  // and a removal (add false) just drops the handle. A failed AddLight still returns S_OK and
  // leaves no handle.
  ReleaseAndClear(lightHandle_);
  IRenderer::IScene* scene = Scene();
  if (add && light_ != nullptr && scene != nullptr) {
    if (FAILED(scene->AddLight(light_, &lightHandle_))) lightHandle_ = nullptr;
  }
  return S_OK;
}

HRESULT LightSceneNode::UpdateTransform() {
  SceneNode::UpdateTransform();
  if (light_ == nullptr) return E_FAIL;
  // This is read after the base update, so the light takes whatever world matrix that update
  // leaves.
  const float position[3] = {world_.At(3, 0), world_.At(3, 1), world_.At(3, 2)};
  return light_->SetPosition(position);
}

HRESULT LightSceneNode::SetType(LightType type) { return light_ != nullptr ? light_->SetType(type) : E_FAIL; }

HRESULT LightSceneNode::SetDirection(const Vector4* direction) {
  // A zero vector has no direction: it would normalise to NaN.
  if (direction == nullptr || direction->LengthSquared() == 0.0f) return E_FAIL;
  // The normalised direction is stored even when the light is missing. Example: (0, 3, 4) is kept
  // as (0, 0.6, 0.8).
  direction_ = *direction;
  direction_.Normalize();
  if (light_ == nullptr) return E_FAIL;
  const float xyz[3] = {direction_.x, direction_.y, direction_.z};
  return light_->SetDirection(xyz);
}

HRESULT LightSceneNode::SetConstantAttenuation(float factor) {
  return light_ != nullptr ? light_->SetConstantAttenuation(factor) : E_FAIL;
}

HRESULT LightSceneNode::SetLinearAttenuation(float factor) {
  return light_ != nullptr ? light_->SetLinearAttenuation(factor) : E_FAIL;
}

HRESULT LightSceneNode::SetQuadraticAttenuation(float factor) {
  return light_ != nullptr ? light_->SetQuadraticAttenuation(factor) : E_FAIL;
}

HRESULT LightSceneNode::SetDiffuse(const float rgb[3]) {
  return light_ != nullptr && rgb != nullptr ? light_->SetDiffuse(rgb) : E_FAIL;
}

HRESULT LightSceneNode::SetSpecular(const float rgb[3]) {
  return light_ != nullptr && rgb != nullptr ? light_->SetSpecular(rgb) : E_FAIL;
}

HRESULT LightSceneNode::SetRange(float range) { return light_ != nullptr ? light_->SetRange(range) : E_FAIL; }

HRESULT LightSceneNode::SetEnabled(bool enabled) { return light_ != nullptr ? light_->SetEnabled(enabled) : E_FAIL; }

HRESULT LightSceneNode::GetRendererLight(IRenderer::ILightSource** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (light_ == nullptr) return E_FAIL;
  return light_->QueryInterface(IID_IRenderer_ILightSource, reinterpret_cast<void**>(out));
}

HRESULT LightSceneNode::GetLightHandle(IUnknown** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (lightHandle_ == nullptr) return E_FAIL;
  return lightHandle_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
