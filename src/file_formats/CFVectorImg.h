// A loaded vector image: shapes and groups, filled by the kvg reader. The image owns the point
// arrays of its shapes and the child arrays of its groups.
#pragma once

#include <memory>
#include <vector>

#include <IFVectorImg.h>

#include "counted_object.h"

class CFVectorImg : public CountedObject<IFVectorImg, IID_IFVectorImg> {
 public:
  HRESULT GetShapeCount(int32_t* count) override;
  HRESULT GetShapes(VectorShape** out) override;
  HRESULT GetGroupCount(int32_t* count) override;
  HRESULT GetGroups(VectorGroup** out) override;
  HRESULT HitTest(const float origin[3], const float direction[3], float hit[2], uint32_t* index) override;

  // Adds a shape with pointCount points, all zero, and returns it for filling.
  VectorShape& AddShape(uint8_t type, uint32_t colour, float width, uint32_t pointCount);
  // Adds a group whose childCount slots all hold 0xFFFFFFFF until filled.
  VectorGroup& AddGroup(uint32_t first, uint32_t second, uint32_t childCount);

 private:
  std::vector<VectorShape> shapes_;
  std::vector<VectorGroup> groups_;
  std::vector<std::unique_ptr<float[][3]>> points_;
  std::vector<std::unique_ptr<uint32_t[]>> children_;
};
