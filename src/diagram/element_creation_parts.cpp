// The parts of a feature-side creation that need no diagram of their own: the
// class it goes to, generated names, the shape of a new node, the fixed
// values of a new row, the position of a new node on link and the ends of a
// new sublink.
#include <cmath>
#include <ctime>

#include "com/format.h"
#include "dataset/dataset_helpers.h"
#include "diagram/element_creation.h"
#include "framework/bstring.h"
#include "helpers/element_shapes.h"
#include "helpers/schema.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "interfaces/table_layouts.h"
#include "storage/interfaces.h"

namespace orvo {
namespace {

// std::clock counts the processor time the process has used, not wall time, so two calls close
// together can give the same number. MakeUniqueElementName therefore does not wait for it to move
// between tries.
std::int64_t ProcessorTicks() {
  return static_cast<std::int64_t>(std::clock());
}

constexpr CreationClock kProcessorClock{.ticks = ProcessorTicks};

// The tries of one generated name: the first and up to 100 further ones.
constexpr int kNameTries = 101;

// The same feature: the same pointer or the same COM object.
bool IsSameFeature(IUnknown* a, IUnknown* b) {
  // Two nulls are not the same feature. CheckSubLinkEnds relies on this, as an end node that could
  // not be read stays null and must match nothing.
  return a && b && IsSameObject(a, b);
}

// The reference link of a node on link; null for any other feature.
ComPtr<IMireloFeatureLink> ReferenceLinkOf(IMireloFeature* feature) {
  // A node on link whose reference link cannot be read also gives null, so callers treat it like
  // an ordinary node.
  ComPtr<IMireloFeatureNodeOnLink> nodeOnLink;
  ComPtr<IMireloFeatureLink> link;
  if (SUCCEEDED(QueryInterfaceAs(feature, &nodeOnLink)) && nodeOnLink) {
    nodeOnLink->get_ReferenceLink(link.Put());
  }
  return link;
}

}  // namespace

// An installed CreationClock is used in place of the processor clock, which lets generated names
// be made predictable.
std::int64_t CreationTicks() {
  return InstalledTable<CreationClock>::Or(kProcessorClock).ticks();
}

// Fills the target as it goes, so after a failure some of its members may already be set; use it
// only on S_OK. A missing class or interface gives E_FAIL, a class of another element type
// E_UNEXPECTED.
HRESULT ResolveCreationTarget(IMireloFeatureClass* featureClass, LONG elementType,
                              bool needsFeatureClass, CreationTarget* target) {
  target->featureClass = featureClass;
  ComPtr<ISchematicElementClass> elementClass;
  ComPtr<IFeatureClass> hostClass;
  if (FAILED(featureClass->get_ElementClass(elementClass.Put())) || !elementClass ||
      FAILED(QueryInterfaceAs(featureClass, &target->rows)) || !target->rows ||
      (needsFeatureClass && (FAILED(QueryInterfaceAs(featureClass, &hostClass)) || !hostClass)) ||
      FAILED(QueryInterfaceAs(elementClass.Get(), &target->elementClass)) ||
      !target->elementClass) {
    return E_FAIL;
  }
  LONG type = 0;
  if (FAILED(elementClass->get_ElementType(&type)) || type != elementType) return E_UNEXPECTED;
  target->elementType = type;
  return S_OK;
}

// Both ids are set to 0 before the row and class are tested. If reading the class id fails after
// the object id was read, the object id stays set, so the result must be checked first.
HRESULT GetFeatureRowIds(IMireloFeature* row, ISchematicElementClassImpl* elementClass,
                         LONG* objectId, LONG* classId) {
  if (!objectId || !classId) return E_POINTER;
  *objectId = 0;
  *classId = 0;
  if (!row || !elementClass) return E_INVALIDARG;
  ComPtr<IObjectClass> objectClass;
  ComPtr<IStoredElementClass> stored;
  // The stored element class is preferred as the source of the class id; the row's own class is
  // asked only when that one is missing or is no object class.
  if (SUCCEEDED(elementClass->get_StoredElementClass(stored.Put())) && stored) {
    QueryInterfaceAs(stored.Get(), &objectClass);
  }
  if (!objectClass) row->get_Class(objectClass.Put());
  if (!objectClass) return E_FAIL;
  HRESULT hr = row->get_OID(objectId);
  if (SUCCEEDED(hr)) hr = objectClass->get_ObjectClassID(classId);
  return hr;
}

// Builds "objectId-classId-tick" and takes the first such name that no element of this type holds
// in the net. Object 12 of class 5 at tick 3400 gives "12-5-3400". If all the tries are taken, the
// result is E_FAIL and the name stays null.
HRESULT MakeUniqueElementName(IMireloNet* net, LONG objectId, LONG classId, LONG elementType,
                              BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  return Guarded([&] {
    std::int64_t ticks = CreationTicks();
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      // Each further try uses a larger tick even when the clock stands still: a clock stuck at 500
      // gives 500, 501, 502. Without the ticks + 1 the loop could test one name over and over.
      if (attempt > 0) ticks = std::max(CreationTicks(), ticks + 1);
      // The tick is written as the 32-bit number a C library's clock gives.
      const LONG written = static_cast<LONG>(static_cast<std::uint32_t>(ticks));
      BString text(com::FormatW(u"%d%c%d%c%d", objectId, u'-', classId, u'-', written));
      ComPtr<IMireloElement> holder;
      net->GetElementByName(elementType, text.Get(), holder.Put());
      // Only whether an element comes back counts.
      if (!holder) {
        *name = text.Detach();
        return S_OK;
      }
    }
    return E_FAIL;
  });
}

// Brings a geometry into the class's form in two steps: projection to its spatial reference, then
// conversion to its shape type. A class without a spatial reference gives E_FAIL.
HRESULT TransformGeometryForClass(IGeometry* geometry, IFeatureClass* featureClass,
                                  IGeometry** transformed) {
  if (!transformed) return E_POINTER;
  *transformed = nullptr;
  if (!geometry || !featureClass) return E_INVALIDARG;
  ComPtr<IGeoDataset> geoDataset;
  ComPtr<ISpatialReference> reference;
  if (FAILED(QueryInterfaceAs(featureClass, &geoDataset)) || !geoDataset ||
      FAILED(geoDataset->get_SpatialReference(reference.Put())) || !reference) {
    return E_FAIL;
  }
  // The projection works on a copy: the caller keeps its geometry as it gave it.
  ComPtr<IGeometry> copy;
  if (FAILED(CloneObject(geometry, IGeometry::iid, copy.PutVoid())) || !copy ||
      FAILED(copy->Project(reference.Get()))) {
    return E_FAIL;
  }
  LONG shapeType = 0;
  HRESULT hr = featureClass->get_ShapeType(&shapeType);
  if (FAILED(hr)) return hr;
  return ::TransformGeometry(copy.Get(), shapeType, 1, 0, transformed);
}

// The result is (0, 0) when there is no shape or no point can be made from it, so a caller cannot
// tell this from a real point at the origin.
void PointOfShape(IGeometry* shape, double* x, double* y) {
  *x = 0.0;
  *y = 0.0;
  ComPtr<IPoint> point;
  if (shape && ::TransformGeometryToPoint(shape, VARIANT_FALSE, point.Put()) == S_OK && point) {
    point->QueryCoords(x, y);
  }
}

// Writes the shape and the starting column values but does not store the row. A null shape leaves
// the row's shape alone. The diagram's ids are read first, so a failure there leaves the row
// untouched.
HRESULT FillNewFeatureRow(IMireloDiagram* diagram, BSTR name, IGeometry* shape,
                          IMireloFeatureImpl* row) {
  ComPtr<IStoredDiagram> storedDiagram;
  ComPtr<ISchematicObject> object;
  ComPtr<IObjectClass> objectClass;
  if (FAILED(diagram->get_SchematicDiagram(storedDiagram.Put())) || !storedDiagram ||
      FAILED(QueryInterfaceAs(diagram, &object)) || !object ||
      FAILED(object->get_SchematicObjectClass(objectClass.Put())) || !objectClass) {
    // A row of no stored diagram would be written into no diagram's rows.
    return E_FAIL;
  }
  LONG diagramId = 0;
  LONG classId = 0;
  HRESULT hr = storedDiagram->get_ID(&diagramId);
  if (SUCCEEDED(hr)) hr = objectClass->get_ObjectClassID(&classId);
  if (FAILED(hr)) return hr;
  if (shape && FAILED(hr = row->PutRowShape(shape, VARIANT_FALSE))) return hr;
  // The same -2 goes into six columns: the relation ids, the data source id and the three ids
  // after it.
  const Variant unknownId(LONG{-2});
  const KindColumn fixed[] = {
      {element_row::kDiagramObjectId, Variant(diagramId)},
      {element_row::kDiagramClassId, Variant(classId)},
      {element_row::kSchematicTid, Variant(std::u16string_view(TextOf(name)))},
      {element_row::kRelationObjectId, unknownId},
      {element_row::kRelationClassId, unknownId},
      {element_row::kDataSourceId, unknownId},
      {element_row::kUcid, unknownId},
      {element_row::kUoid, unknownId},
      {element_row::kUsid, unknownId},
      {element_row::kIsInitial, Variant(false)},
      {element_row::kIsDisplayed, Variant(true)},
      {element_row::kUpdateStatus, Variant(LONG{3})},
  };
  // Columns are written in the order of the table and the first failure ends the loop; values
  // already written stay in the row.
  for (const KindColumn& column : fixed) {
    if (FAILED(hr = row->PutRowValue(column.index, column.value.Get()))) return hr;
  }
  return S_OK;
}

// Turns a position on a link into a fraction from 0 to 1. A relative position must already lie in
// that range; any other is taken as a distance along the link's curve.
HRESULT NodeOnLinkFraction(IMireloFeature* link, double position, VARIANT_BOOL relative,
                           double* fraction) {
  // NaN fails every comparison, so it would pass the range test below and come out of the clamp
  // unchanged.
  if (std::isnan(position)) return E_INVALIDARG;
  // Only VARIANT_TRUE itself, which is -1, means relative; a plain 1 is read as a distance.
  if (relative == VARIANT_TRUE) {
    if (position < 0.0 || position > 1.0) return E_INVALIDARG;
  } else {
    ComPtr<IGeometry> shape;
    ComPtr<ICurve> curve;
    if (FAILED(link->get_Shape(shape.Put())) || !shape ||
        FAILED(QueryInterfaceAs(shape.Get(), &curve)) || !curve) {
      return E_FAIL;
    }
    double length = 0.0;
    curve->get_Length(&length);
    // A distance of 25 on a length of 100 gives 0.25; -5 gives -0.05, which the clamp raises to 0.
    // The length test keeps a zero-length curve from dividing by zero.
    if (length > 0.0 && position <= length) position /= length;
  }
  *fraction = std::clamp(position, 0.0, 1.0);
  return S_OK;
}

// Accepts two nodes on this link, one such node with either end of the link, or the two ends in
// either order. Every other pair is E_INVALIDARG.
HRESULT CheckSubLinkEnds(IMireloFeature* link, IMireloFeature* from, IMireloFeature* to) {
  ComPtr<IMireloFeatureLink> ends;
  ComPtr<IMireloFeatureNode> origin;
  ComPtr<IMireloFeatureNode> extremity;
  if (SUCCEEDED(QueryInterfaceAs(link, &ends)) && ends) {
    ends->get_ExtremityNode(extremity.Put());
    ends->get_OriginNode(origin.Put());
  }
  const ComPtr<IMireloFeatureLink> fromLink = ReferenceLinkOf(from);
  const ComPtr<IMireloFeatureLink> toLink = ReferenceLinkOf(to);
  const bool fromOnLink = fromLink != nullptr;
  bool fromIsOrigin = false;
  bool fromIsExtremity = false;
  if (fromOnLink) {
    if (!IsSameFeature(fromLink.Get(), link)) return E_INVALIDARG;
  } else {
    fromIsOrigin = IsSameFeature(from, origin.Get());
    // On a loop whose origin and extremity are one node A, from counts as the origin only. The
    // tests of the other end are independent of each other, so A to A still passes as origin to
    // extremity.
    fromIsExtremity = !fromIsOrigin && IsSameFeature(from, extremity.Get());
    if (!fromIsOrigin && !fromIsExtremity) return E_INVALIDARG;
  }
  if (toLink) return IsSameFeature(toLink.Get(), link) ? S_OK : E_INVALIDARG;
  const bool toIsOrigin = IsSameFeature(to, origin.Get());
  const bool toIsExtremity = IsSameFeature(to, extremity.Get());
  if (fromOnLink) return toIsOrigin || toIsExtremity ? S_OK : E_INVALIDARG;
  if (fromIsOrigin) return toIsExtremity ? S_OK : E_INVALIDARG;
  return toIsOrigin ? S_OK : E_INVALIDARG;
}

// A failed read resets the name, so nothing half-written by the call gets out; a null feature
// gives the same empty result.
BString FeatureName(IMireloFeature* feature) {
  BString name;
  if (feature && FAILED(feature->get_Name(name.Put()))) name.Reset();
  return name;
}

// Rows of the feature implementation go through their own DeleteRow, others through the host's
// Delete. Neither result is passed on, so the caller does not learn of a failed deletion.
void DeleteNewRow(IFeature* row) {
  if (!row) return;
  if (ComPtr<IMireloFeatureImpl> impl = ComPtr<IFeature>(row).As<IMireloFeatureImpl>()) {
    impl->DeleteRow();
  } else {
    row->Delete();
  }
}

}  // namespace orvo
