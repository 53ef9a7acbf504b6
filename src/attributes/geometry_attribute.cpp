/*
 * Answers with a coordinate taken from the geometry in one field of an object's class-query row.
 * The field name and the coordinate kind are kept both as members and as one init text: the
 * setters rewrite the text, and ReadInitString turns a stored text back into the members.
 * ComputeValue fetches the raw value through RawValue, which keeps it on the object, turns it into
 * a geometry with GeometryOf, and reduces that to a point for X or Y. The base's GetValue calls
 * ComputeValue with an emptied value and keeps what a successful call gives, default values
 * included.
 */
#include "attributes/geometry_attribute.h"

#include <atomic>
#include <vector>

#include "com/numbers.h"
#include "dataset/dataset_helpers.h"
#include "dataset/name_utilities.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "framework/string_array.h"
#include "helpers/element_shapes.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geometry/interfaces.h"
#include "interfaces/class_ids.h"
#include "interfaces/object_classes.h"

namespace orvo {
namespace {

// The upper-cased field name is appended to this, so "Shape" and "SHAPE" lead to one kept value.
constexpr std::u16string_view kRawGeometryKey = u"__IntAttrGeometry";
constexpr std::u16string_view kPointListDefault = u"0;";

// The coordinate names of the version-1 text, by kind.
constexpr std::u16string_view kVersionOneKinds[] = {
    u"orvoKpXCoordinate", u"orvoKpYCoordinate", u"orvoKpPointsCoordinates"};

// The two forms a raw value may hold its geometry in.
enum GeometryForm : int { kGeometryObject = 0, kGeometryBlob = 1 };

// The form that last gave a geometry, for the whole process.
std::atomic<int> lastGeometryForm{kGeometryObject};

// A null result means the raw value is not in this form. It is not an error, and GeometryOf goes
// on to the other form.
ComPtr<IGeometry> GeometryInForm(const VARIANT& raw, int form) {
  ComPtr<IGeometry> geometry;
  if (form == kGeometryObject) {
    if (raw.vt == VT_UNKNOWN && raw.punkVal) QueryInterfaceAs(raw.punkVal, &geometry);
    return geometry;
  }
  std::vector<BYTE> bytes;
  ComPtr<IGeometryFactory> factory;
  // The factory takes a ULONG length, so a larger buffer is turned away here rather than cut short
  // by the cast below.
  if (FAILED(host::geodatabase::ReadBlobBytes(raw, &bytes)) ||
      bytes.size() > std::numeric_limits<ULONG>::max() ||
      FAILED(QvCreateInstance(CLSID_GeometryFactory, &factory)) || !factory) {
    return geometry;
  }
  factory->CreateGeometryFromBytes(bytes.data(), static_cast<ULONG>(bytes.size()),
                                   geometry.Put());
  return geometry;
}

// The geometry the raw value holds, in either form; null when it holds none.
ComPtr<IGeometry> GeometryOf(const VARIANT& raw) {
  // The stored form is only a hint about which to try first. A stale value read by another thread
  // costs one extra attempt and cannot change the result, so relaxed ordering is enough.
  const int first = lastGeometryForm.load(std::memory_order_relaxed);
  // The forms are numbered 0 and 1, so 1 - first is the other one: after a blob succeeded, the
  // order is 1, then 0. A third form would need a different loop.
  for (const int form : {first, 1 - first}) {
    if (ComPtr<IGeometry> geometry = GeometryInForm(raw, form)) {
      lastGeometryForm.store(form, std::memory_order_relaxed);
      return geometry;
    }
  }
  return nullptr;
}

// The type is set only once the string exists, so a failed allocation leaves the value as it was.
// The new string then belongs to the value.
HRESULT PutText(std::u16string_view text, VARIANT* value) {
  BSTR made = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!made) return E_OUTOFMEMORY;
  value->vt = VT_BSTR;
  value->bstrVal = made;
  return S_OK;
}

}  // namespace

SchematicAttributeGeometry::SchematicAttributeGeometry(IUnknown* outer)
    : AttributeKind(AttributeStorageNone, AttributeEvaluationOnAllEvents, outer) {}

HRESULT SchematicAttributeGeometry::GetClassID(CLSID* clsid) {
  return CopyClassId(CLSID_SchematicAttributeGeometry, clsid);
}

// ---------------------------------------------------------------------------
// Parameters

HRESULT SchematicAttributeGeometry::WriteInitString(bool notify) {
  return Guarded([&] {
    String text = String::Format(u"%s#%d", geometryAttributeName_.c_str(), coordinateKind_);
    // The comparison has to come before the text is moved into place. Setting a parameter to what
    // it already was therefore does not mark the schema.
    const bool changed = text.View() != InitString().View();
    SetInitString(std::move(text));
    return notify && changed ? MarkSchemaModified() : S_OK;
  });
}

HRESULT SchematicAttributeGeometry::ReadInitString(SHORT version) {
  // A newer version is refused before the members are touched, so SetParameters can write this
  // attribute's own parameters back as text.
  if (version > get_ParametersVersion()) return E_FAIL;
  return Guarded([&] {
    geometryAttributeName_.Clear();
    StringArray parts;
    // Version 1 separates its two parts with a comma, later text with a number sign. Any other
    // count of parts is refused, with the field name left empty and the kind unchanged.
    if (SplitEscapedList(parts, InitString().View(), version == 1 ? u"," : u"#", 0) != 2) {
      return E_FAIL;
    }
    if (version != 1) {
      geometryAttributeName_ = parts[0];
      // _wtol gives 0 for text that is not a number, so such a kind is read as 0 and not refused.
      coordinateKind_ = _wtol(parts[1].c_str());
      return S_OK;
    }
    // The position in the table is the kind's number. "Shape,orvoKpYCoordinate" matches at index
    // 1, and SetParameters then has it written as "Shape#1". Reordering the table would change the
    // meaning of stored version-1 text.
    for (LONG kind = 0; kind < LONG(std::size(kVersionOneKinds)); ++kind) {
      if (parts[1].View() == kVersionOneKinds[kind]) {
        geometryAttributeName_ = parts[0];
        coordinateKind_ = kind;
        return S_OK;
      }
    }
    return E_FAIL;
  });
}

HRESULT SchematicAttributeGeometry::get_GeometryAttributeName(BSTR* name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeGeometry::iid);
  if (!name) return E_POINTER;
  *name = geometryAttributeName_.AllocSysString();
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT SchematicAttributeGeometry::put_GeometryAttributeName(BSTR name) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeGeometry::iid);
  const HRESULT hr = Guarded([&] {
    geometryAttributeName_ = String::FromBSTR(name);
    return S_OK;
  });
  return FAILED(hr) ? hr : WriteInitString(true);
}

HRESULT SchematicAttributeGeometry::get_CoordinateKind(LONG* kind) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeGeometry::iid);
  if (!kind) return E_POINTER;
  *kind = coordinateKind_;
  return S_OK;
}

HRESULT SchematicAttributeGeometry::put_CoordinateKind(LONG kind) {
  if (IsDeleted()) return ReportDeleted(ISchematicAttributeGeometry::iid);
  coordinateKind_ = kind;
  return WriteInitString(true);
}

HRESULT SchematicAttributeGeometry::NewStorageField(IField** field) {
  std::optional<FieldType> type;
  if (coordinateKind_ == GeometryCoordinateX || coordinateKind_ == GeometryCoordinateY) {
    type = kFieldDouble;
  } else if (coordinateKind_ == GeometryCoordinatePointList) {
    type = kFieldString;
  }
  const HRESULT hr = NewNamedStorageField(type, field);
  return FAILED(hr) ? E_FAIL : hr;
}

// ---------------------------------------------------------------------------
// Value

HRESULT SchematicAttributeGeometry::DefaultValue(VARIANT* value) const {
  switch (coordinateKind_) {
    case GeometryCoordinateX:
    case GeometryCoordinateY:
      value->vt = VT_R8;
      value->dblVal = 0.0;
      return S_OK;
    case GeometryCoordinatePointList:
      return PutText(kPointListDefault, value);
    default:
      // An unknown kind succeeds without writing, which leaves the value empty because GetValue
      // cleared it beforehand.
      return S_OK;
  }
}

HRESULT SchematicAttributeGeometry::RawValue(IUnknown* object, IMireloObjectImpl* cache,
                                             Variant* raw) {
  const BString key(String(kRawGeometryKey) + geometryAttributeName_.Upper().View());
  // A kept value counts as success even if the read that produced it failed. GeometryOf then finds
  // no geometry in an empty one, and the default value results either way.
  if (cache->GetUserData(key.Get(), raw->Put()) == S_OK) return S_OK;
  ComPtr<ISchematicObjectClass> objectClass;
  ComPtr<IUnknown> self(object);
  // The pointer is used without a test because ComputeValue has already refused objects that lack
  // IMireloObject.
  self.As<IMireloObject>()->get_ObjectClass(objectClass.Put());
  ComPtr<ISchematicObjectClassImpl> classImpl = objectClass.As<ISchematicObjectClassImpl>();
  if (!classImpl) return E_FAIL;
  const BString field(geometryAttributeName_.View());
  const HRESULT read =
      classImpl->GetQueryFieldValue(self.As<ISchematicObject>().Get(), field.Get(), raw->Put());
  // Kept whatever the read gave, so each field is read once per object.
  cache->SetUserData(key.Get(), raw->Get());
  return read;
}

HRESULT SchematicAttributeGeometry::ComputeValue(IUnknown* object, VARIANT* value) {
  ComPtr<IUnknown> self(object);
  // Objects refused here or just below give E_FAIL, which GetValue does not keep. Past these two
  // tests, a missing or unreadable geometry gives the default value, which is kept.
  if (!self.As<IMireloObject>()) return E_FAIL;
  ComPtr<IMireloObjectImpl> cache = self.As<IMireloObjectImpl>();
  if (!cache) return E_FAIL;
  return Guarded([&] {
    Variant raw;
    ComPtr<IGeometry> geometry;
    if (SUCCEEDED(RawValue(object, cache.Get(), &raw))) geometry = GeometryOf(raw.Get());
    if (!geometry) return DefaultValue(value);
    switch (coordinateKind_) {
      case GeometryCoordinateX:
      case GeometryCoordinateY: {
        ComPtr<IPoint> point;
        double x = 0, y = 0;
        if (FAILED(TransformGeometryToPoint(geometry.Get(), VARIANT_FALSE, point.Put())) ||
            !point || FAILED(point->QueryCoords(&x, &y))) {
          return DefaultValue(value);
        }
        value->vt = VT_R8;
        value->dblVal = coordinateKind_ == GeometryCoordinateX ? x : y;
        return S_OK;
      }
      case GeometryCoordinatePointList:
        return PutText(kPointListDefault, value);
      // Reached only when a geometry was found. Without one, the same unknown kind has already
      // returned success with an empty value.
      default:
        return E_UNEXPECTED;
    }
  });
}

}  // namespace orvo
