// SchematicAttributeGeometry: a coordinate of the geometry found in a field of
// an in-memory object's class-query row: the X or the Y of the point the
// geometry reduces to, or a point-list text.
//
// The raw value read for the geometry is kept on the object under
// "__IntAttrGeometry" followed by the upper-cased field name, so attributes
// reading one field share one read and attributes reading different fields
// each have their own. The raw value is a geometry object, or a blob (a memory
// blob stream, or an array of bytes) holding the host's geometry stream form;
// the form that last gave a geometry, in any attribute of the process, is tried
// first. Whatever goes wrong once the object is accepted gives the kind's
// default value.
#pragma once

#include "attributes/attribute_kind.h"
#include "framework/variant.h"

namespace orvo {

class SchematicAttributeGeometry final
    : public AttributeKind<SchematicAttributeGeometry, ISchematicAttributeGeometry> {
 public:
  explicit SchematicAttributeGeometry(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeGeometry"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // Version 2: "<field>#<kind as a decimal number>"; version 1 was
  // "<field>,orvoKpXCoordinate" (or orvoKpYCoordinate, orvoKpPointsCoordinates).
  SHORT get_ParametersVersion() override { return 2; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeGeometry
  HRESULT get_GeometryAttributeName(BSTR* name) override;
  HRESULT put_GeometryAttributeName(BSTR name) override;
  HRESULT get_CoordinateKind(LONG* kind) override;
  HRESULT put_CoordinateKind(LONG kind) override;

 protected:
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;
  // A double field for a coordinate, a text field for a point list, a field
  // of the host's default type for any other kind.
  HRESULT NewStorageField(IField** field) override;

 private:
  // The raw value of the object's geometry field, read once per field and object.
  HRESULT RawValue(IUnknown* object, IMireloObjectImpl* cache, Variant* raw);
  HRESULT DefaultValue(VARIANT* value) const;

  String geometryAttributeName_;
  LONG coordinateKind_ = GeometryCoordinateX;
};

}  // namespace orvo
