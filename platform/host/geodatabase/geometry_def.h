// GeometryDef: the geometry type and spatial reference of a geometry field.
#pragma once

#include "com/com_object.h"
#include "host/geodatabase/field_interfaces.h"

namespace host::geodatabase {

// Answers both the reading and the editing interface from one object, so a change made through one
// shows at once through the other. The type and the spatial reference are independent: setting one
// leaves the other as it was.
class GeometryDef final : public com::Object<GeometryDef, IGeometryDef, IGeometryDefEdit> {
 public:
  GeometryDef() = default;
  GeometryDef(LONG type, ISpatialReference* reference) : type_(type), reference_(reference) {}

  static HRESULT Create(LONG type, ISpatialReference* reference, ComPtr<IGeometryDef>* out);

  // IGeometryDef
  HRESULT get_GeometryType(LONG* type) override;
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  // IGeometryDefEdit
  HRESULT put_GeometryType(LONG type) override;
  HRESULT putref_SpatialReference(ISpatialReference* reference) override;

 private:
  LONG type_ = 0;
  // Shared with the caller that gave it; null until one is set.
  ComPtr<ISpatialReference> reference_;
};

}  // namespace host::geodatabase
