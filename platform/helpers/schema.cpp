/*
 * Prepares names, shape fields, spatial references and object copies for schematic tables, and
 * answers which geometry types and fields fit. CloneObject is the centre of the copying:
 * ConstructSpatialReference calls it directly, while CloneLayer and CloneRenderer reach it through
 * CopyAnswering, which turns its result into true or false. The functions that take a workspace
 * ignore it. No state is shared, so they may be called in any order.
 */
#include "helpers/schema.h"

#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/guarded.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "helpers/report.h"
#include "host/carto/interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/value_stream.h"
#include "interfaces/element_types.h"
#include "interfaces/table_layouts.h"

using com::Guarded;

namespace {

bool IsAsciiDigit(OLECHAR c) {
  return c >= u'0' && c <= u'9';
}

// UTF-16 writes a character above U+FFFF as a high unit followed by a low one; MakeValidName uses
// the two tests to treat such a pair as one character.
bool IsHighSurrogate(OLECHAR c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(OLECHAR c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// The fallback for objects without IClone: the object is saved to bytes and a new one is loaded
// from them, so the copy carries only what the stream form records.
HRESULT CopyByStreamForm(IUnknown* object, ComPtr<IUnknown>* copy) {
  std::vector<BYTE> bytes;
  HRESULT hr = host::geodatabase::SaveObjectBytes(object, &bytes);
  if (SUCCEEDED(hr))
    hr = host::geodatabase::LoadObjectBytes(bytes.data(), bytes.size(), copy->Put());
  return hr;
}

// A copy of an object that answers `riid`, asked for that interface.
bool CopyAnswering(IUnknown* object, REFIID riid, IUnknown** copy) {
  if (!copy) return false;
  *copy = nullptr;
  ComPtr<IUnknown> answered;
  // Asking for the interface before copying rejects an object of another kind without the cost of
  // cloning it.
  if (!object || FAILED(object->QueryInterface(riid, answered.PutVoid()))) return false;
  // A successful result with a null pointer counts as failure too, so true guarantees a copy the
  // caller must release.
  return SUCCEEDED(CloneObject(object, riid, reinterpret_cast<void**>(copy))) && *copy;
}

}  // namespace

HRESULT MakeValidName(IWorkspace*, BSTR name, BSTR* valid) {
  if (!valid) return E_POINTER;
  *valid = nullptr;
  // The whole BSTR, by its length: an embedded zero is a character like others.
  const std::u16string_view text(name, SysStringLen(name));
  // A null BSTR has length 0 and so ends here as well.
  if (text.empty()) return ReportHelperError(E_INVALIDARG, u"An empty name cannot be made valid");
  return Guarded([&] {
    std::u16string result;
    // With the loop below, "1-é" becomes "_1__": the added "_", the digit, and one "_" for each
    // character that is not allowed.
    if (IsAsciiDigit(text.front())) result += u'_';
    for (size_t i = 0; i < text.size(); ++i) {
      const OLECHAR c = text[i];
      // A character outside the basic plane is one character in two units.
      if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
      // For a surrogate pair `c` is still the high unit, while `i` already stands on the low one,
      // so the pair yields a single "_".
      result += orvo::IsCreationNamePart(c) ? c : u'_';
    }
    // The cut comes last, so a "_" put before a leading digit counts towards the limit. Different
    // long names can become equal here; uniqueness is left to the caller.
    result.resize(std::min(result.size(), static_cast<size_t>(orvo::kMaxCreationNameLength)));
    *valid = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
    return *valid ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT BuildShapeField(LONG geometryType, ISpatialReference* reference, IWorkspace*,
                        IField** field) {
  if (!field) return E_POINTER;
  *field = nullptr;
  if (geometryType != orvoGeometryPoint && geometryType != orvoGeometryPolyline &&
      geometryType != orvoGeometryPolygon) {
    return ReportHelperError(E_INVALIDARG, u"A shape field holds points, polylines or polygons");
  }
  return Guarded([&] {
    ComPtr<IField> made;
    ComPtr<IGeometryDefEdit> definition;
    HRESULT hr = QvCreateInstance(CLSID_Field, &made, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = QvCreateInstance(CLSID_GeometryDef, &definition, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = definition->put_GeometryType(geometryType);
    if (SUCCEEDED(hr)) hr = definition->putref_SpatialReference(reference);
    // The field and its geometry definition are filled through their edit interfaces but handed on
    // through the read ones, so both pairs of interfaces are needed.
    ComPtr<IFieldEdit> edit = made.As<IFieldEdit>();
    ComPtr<IGeometryDef> read = definition.As<IGeometryDef>();
    if (SUCCEEDED(hr) && (!edit || !read)) hr = E_NOINTERFACE;
    BString shape(u"SHAPE");
    if (SUCCEEDED(hr)) hr = edit->put_Name(shape.Get());
    if (SUCCEEDED(hr)) hr = edit->put_Type(kFieldGeometry);
    if (SUCCEEDED(hr)) hr = edit->put_IsNullable(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = edit->putref_GeometryDef(read.Get());
    // The field is detached only after every setter has succeeded; before that `made` releases a
    // half-built field.
    if (SUCCEEDED(hr)) *field = made.Detach();
    return hr;
  });
}

HRESULT ConstructSpatialReference(ISpatialReference* reference, IWorkspace*,
                                  ISpatialReference** adapted) {
  if (!adapted) return E_POINTER;
  *adapted = nullptr;
  // CloneObject treats null as an invalid argument, whereas here a null reference is a valid
  // "none", so it has to be caught first.
  if (!reference) return S_OK;
  return CloneObject(reference, ISpatialReference::iid, reinterpret_cast<void**>(adapted));
}

HRESULT CloneObject(IUnknown* object, REFIID riid, void** copy) {
  if (!copy) return E_POINTER;
  *copy = nullptr;
  if (!object) return E_INVALIDARG;
  return Guarded([&] {
    ComPtr<IUnknown> made;
    ComPtr<IClone> clone;
    HRESULT hr = S_OK;
    // IClone is preferred when the object offers it. If Clone then fails, that failure is
    // returned; the stream form is not tried as a second chance.
    if (SUCCEEDED(object->QueryInterface(IClone::iid, clone.PutVoid()))) {
      ComPtr<IClone> cloned;
      hr = clone->Clone(cloned.Put());
      if (SUCCEEDED(hr)) hr = cloned.As(&made);
    } else {
      hr = CopyByStreamForm(object, &made);
    }
    // Guards the QueryInterface below against a copy that was reported as made but is null.
    if (SUCCEEDED(hr) && !made) hr = E_FAIL;
    return FAILED(hr) ? hr : made->QueryInterface(riid, copy);
  });
}

bool CloneLayer(IUnknown* layer, IUnknown** copy) {
  return CopyAnswering(layer, ILayer::iid, copy);
}

bool CloneRenderer(IUnknown* renderer, IUnknown** copy) {
  return CopyAnswering(renderer, IFeatureRenderer::iid, copy);
}

// An element type not listed in the switch fits no geometry. A polygon, for example, suits a node
// but not a node on a link, which takes points only.
bool VerifyConsistency(LONG elementType, LONG geometryType) {
  switch (elementType) {
    case orvoSchematicNodeType:
      return geometryType == orvoGeometryPoint || geometryType == orvoGeometryPolygon;
    case orvoSchematicLinkType:
    case orvoSchematicSubLinkType:
      return geometryType == orvoGeometryPolyline;
    case orvoSchematicDrawingType:
      return geometryType == orvoGeometryPolygon;
    case orvoSchematicNodeOnLinkType:
      return geometryType == orvoGeometryPoint;
    default:
      return false;
  }
}

// The index is not checked against the field count; a failing get_Field or a null field simply
// ends the chain with false.
bool IsEditableField(IFields* fields, LONG index) {
  ComPtr<IField> field;
  VARIANT_BOOL editable = VARIANT_FALSE;
  return fields && SUCCEEDED(fields->get_Field(index, field.Put())) && field &&
         SUCCEEDED(field->get_Editable(&editable)) && editable != VARIANT_FALSE;
}
