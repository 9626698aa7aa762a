// The renderer plugin on a device of the recording backend (no window, no GL), made once for a
// test suite: scene objects, their fields through the test hooks, the call trace of RenderScene
// and captured error entries. Each test starts with an empty trace and log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <IRenderer.h>

#include "capture_logger.h"
#include "renderer_test_hooks.h"

class RecordingRenderer : public ::testing::Test {
 public:
  // Meshes of each layout (0 positions, 1 textured, 2 with normals, 3 with a tangent frame) from
  // triangles of 3 x 3 positions, the other attributes zero.
  static IRenderer::IMesh* MakeMesh(uint32_t layout, const std::vector<float>& positions);
  // A 2x2 texture of one colour 0xAARRGGBB.
  static IRenderer::ITexture2D* MakeTexture(uint32_t argb);

 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Lines of the call trace since the test began (or since the last ClearTrace) that start with
  // `prefix`.
  static std::vector<std::string> Trace(const std::string& prefix);
  static void ClearTrace();
  static KvrSceneObjectValues Read(IUnknown* object);
  int Entries(const std::string& message) const { return log.Count("begin 3 " + message); }

  // Another renderer with a device of its own, for foreign objects; released by the caller
  // after its objects.
  static IRenderer* CreateSecondRenderer();

  static IRenderer* renderer;
  static IKvrRendererTestHooks* hooks;
  CaptureLogger log;
};

// A reference count without changing it.
ULONG RefCount(IUnknown* object);
