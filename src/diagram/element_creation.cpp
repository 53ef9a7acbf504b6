// The feature side's creation of elements: nodes, links, nodes on links and
// sublinks, each with its new feature row, from a point, two end features or
// a reference link, and the three creations whose element takes its ends,
// reference link or position from its class's attributes.
#include "diagram/element_creation.h"

#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "elements/element_columns.h"
#include "interfaces/attributes.h"

namespace orvo {
namespace {

// The evaluation event of the attributes that an attribute-driven creation applies.
constexpr LONG kCreationEvent = 3;

KindColumn Rotation() {
  return {columns::kRotation, Variant(0.0), false};
}

// The end, port and flow columns of a new link or sublink.
std::vector<KindColumn> LinkColumns(const BString& from, const BString& to) {
  return {
      {columns::kFromName, Variant(from.View())},
      {columns::kFromPort, Variant(LONG{0})},
      {columns::kToName, Variant(to.View())},
      {columns::kToPort, Variant(LONG{0})},
      {columns::kFlowDirection, Variant(LONG{0})},
  };
}

// The placeholder ends of a link or sublink whose attributes give the real ones.
std::vector<KindColumn> PlaceholderEndColumns() {
  return {
      {columns::kFromName, Variant(u"")},
      {columns::kToName, Variant(u"")},
      {columns::kFromPort, Variant(LONG{0})},
      {columns::kToPort, Variant(LONG{0})},
      {columns::kFlowDirection, Variant(LONG{0})},
  };
}

// The out of a creating operation: E_POINTER for none, else cleared.
HRESULT ClearOut(IMireloFeature** feature) {
  if (!feature) return E_POINTER;
  *feature = nullptr;
  return S_OK;
}

// Undoes what a creation made after its element: the row and the element go.
void TakeBack(IFeature* row, IMireloElementImpl* element) {
  DeleteNewRow(row);
  if (element) element->RemoveQuiet();
}

}  // namespace

HRESULT MireloDiagram::CreateElementRow(const CreationTarget& target, const NewElementRow& values,
                                        IMireloFeature** feature) {
  VARIANT_BOOL outsideSession = VARIANT_FALSE;
  get_CanStartEdit(&outsideSession);
  ComPtr<IFeature> row;
  HRESULT hr = target.rows->CreateFeatureRow(row.Put());
  if (FAILED(hr)) return hr;
  if (!row) return E_FAIL;
  ComPtr<IMireloFeature> publicRow = row.As<IMireloFeature>();
  ComPtr<IMireloFeatureImpl> rowImpl = row.As<IMireloFeatureImpl>();
  if (!publicRow || !rowImpl) {
    DeleteNewRow(row.Get());
    return E_FAIL;
  }
  BString generated;
  BSTR name = values.name;
  if (values.generatesName && SysStringLen(name) == 0) {
    LONG objectId = 0;
    LONG classId = 0;
    ComPtr<IMireloNet> net(static_cast<IMireloNet*>(this));
    hr = GetFeatureRowIds(publicRow.Get(), target.elementClass.Get(), &objectId, &classId);
    if (SUCCEEDED(hr)) {
      hr = MakeUniqueElementName(net.Get(), objectId, classId, target.elementType,
                                 generated.Put());
    }
    if (FAILED(hr)) {
      DeleteNewRow(row.Get());
      return hr;
    }
    name = generated.Get();
  }
  ComPtr<IMireloElement> made;
  hr = target.elementClass->CreateMireloElement(name, static_cast<IMireloDiagram*>(this),
                                                made.Put());
  if (SUCCEEDED(hr) && !made) hr = E_FAIL;
  if (FAILED(hr)) {
    DeleteNewRow(row.Get());
    return hr;
  }
  ComPtr<IMireloElementImpl> element = made.As<IMireloElementImpl>();
  ComPtr<IMireloElementEditImpl> edit = made.As<IMireloElementEditImpl>();
  hr = element && edit ? FillNewFeatureRow(this, name, values.shape.Get(), rowImpl.Get()) : E_FAIL;
  for (const KindColumn& column : values.columns) {
    if (FAILED(hr)) break;
    const HRESULT written = rowImpl->PutRowValue(column.index, column.value.Get());
    if (column.required) hr = written;
  }
  if (SUCCEEDED(hr)) hr = publicRow->Store();
  if (SUCCEEDED(hr)) hr = BindNewRecord(target, publicRow.Get(), made.Get());
  if (SUCCEEDED(hr)) hr = edit->NotifyCreated(publicRow.Get());
  if (FAILED(hr)) {
    TakeBack(row.Get(), element.Get());
    return hr;
  }
  ComPtr<IEnumSchematicAttribute> attributes;
  if (values.appliesEventAttributes) {
    target.elementClass->get_EventAttributes(kCreationEvent, attributes.Put());
  }
  // The element takes the row as its feature; what its attributes answer
  // does not undo the creation.
  element->ApplyAttributes(publicRow.Get(), attributes.Get(),
                           values.appliesEventAttributes ? values.context : nullptr);
  if (outsideSession == VARIANT_TRUE) FlushChanges(nullptr);
  *feature = publicRow.Detach();
  return S_OK;
}

HRESULT MireloDiagram::BindNewRecord(const CreationTarget& target, IMireloFeature* row,
                                     IMireloElement* element) {
  // The record keeps its element only through the class's binding, which
  // needs the record stored.
  ComPtr<IMireloFeatureRecordBinding> binding;
  LONG oid = 0;
  HRESULT hr = QueryInterfaceAs(target.featureClass, &binding);
  if (FAILED(hr) || !binding) return E_FAIL;
  if (FAILED(hr = row->get_OID(&oid))) return hr;
  return binding->BindRecord(oid, element);
}

HRESULT MireloDiagram::CreateNode(IMireloFeatureClass* featureClass, IGeometry* geometry,
                                  BSTR name, IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !geometry) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 1, true, &target))) return hr;
  NewElementRow values;
  ComPtr<IFeatureClass> hostClass = ComPtr<IMireloFeatureClass>(featureClass).As<IFeatureClass>();
  if (FAILED(TransformGeometryForClass(geometry, hostClass.Get(), values.shape.Put())) ||
      !values.shape) {
    return E_FAIL;
  }
  double x = 0.0;
  double y = 0.0;
  PointOfShape(values.shape.Get(), &x, &y);
  values.name = name;
  values.generatesName = true;
  values.columns = {{columns::kInitialX, Variant(x)}, {columns::kInitialY, Variant(y)}, Rotation()};
  return CreateElementRow(target, values, feature);
}

HRESULT MireloDiagram::CreateLink(IMireloFeatureClass* featureClass, IMireloFeature* origin,
                                  IMireloFeature* extremity, BSTR name,
                                  IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !origin || !extremity) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 2, false, &target))) return hr;
  const BString from = FeatureName(origin);
  const BString to = FeatureName(extremity);
  if (from.View().empty() || to.View().empty()) return E_INVALIDARG;
  NewElementRow values;
  values.name = name;
  values.generatesName = true;
  values.columns = LinkColumns(from, to);
  return CreateElementRow(target, values, feature);
}

HRESULT MireloDiagram::CreateNodeOnLink(IMireloFeatureClass* featureClass,
                                        IMireloFeature* referenceLink, double position,
                                        VARIANT_BOOL relative, BSTR name,
                                        IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !referenceLink) return E_INVALIDARG;
  // A relative position is checked before the class is read.
  if (relative == VARIANT_TRUE && !(position >= 0.0 && position <= 1.0)) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 4, false, &target))) return hr;
  double fraction = 0.0;
  if (FAILED(hr = NodeOnLinkFraction(referenceLink, position, relative, &fraction))) return hr;
  const BString link = FeatureName(referenceLink);
  if (link.View().empty()) return E_INVALIDARG;
  NewElementRow values;
  values.name = name;
  values.generatesName = true;
  values.columns = {Rotation(),
                    {columns::kInitialPosition, Variant(fraction)},
                    {columns::kNodeReferenceLink, Variant(link.View())}};
  return CreateElementRow(target, values, feature);
}

HRESULT MireloDiagram::CreateSubLink(IMireloFeatureClass* featureClass,
                                     IMireloFeature* referenceLink, IMireloFeature* from,
                                     IMireloFeature* to, BSTR name, IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  // Null arguments are refused before the reference link is asked anything.
  if (!featureClass || !referenceLink || !from || !to) return E_INVALIDARG;
  ComPtr<IMireloFeatureSubLink> subLink;
  if (SUCCEEDED(QueryInterfaceAs(referenceLink, &subLink)) && subLink) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 5, false, &target))) return hr;
  if (FAILED(hr = CheckSubLinkEnds(referenceLink, from, to))) return hr;
  const BString fromName = FeatureName(from);
  const BString toName = FeatureName(to);
  if (fromName.View().empty() || toName.View().empty()) return E_INVALIDARG;
  NewElementRow values;
  values.name = name;
  values.generatesName = true;
  values.columns = LinkColumns(fromName, toName);
  values.columns.push_back(
      {columns::kSubLinkReferenceLink, Variant(FeatureName(referenceLink).View())});
  return CreateElementRow(target, values, feature);
}

HRESULT MireloDiagram::CreateNodeOnLinkFromAttributes(IMireloFeatureClass* featureClass,
                                                      IGeometry* geometry, IUnknown* context,
                                                      BSTR name, IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !name) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 4, false, &target))) return hr;
  NewElementRow values;
  values.name = name;
  values.shape.Assign(geometry);
  values.columns = {Rotation(),
                    {columns::kInitialPosition, Variant(0.5)},
                    {columns::kNodeReferenceLink, Variant(u"")}};
  values.appliesEventAttributes = true;
  values.context = context;
  return CreateElementRow(target, values, feature);
}

HRESULT MireloDiagram::CreateLinkFromAttributes(IMireloFeatureClass* featureClass, IUnknown*,
                                                IUnknown* context, BSTR name,
                                                IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 2, false, &target))) return hr;
  NewElementRow values;
  values.name = name;
  values.columns = PlaceholderEndColumns();
  values.appliesEventAttributes = true;
  values.context = context;
  return CreateElementRow(target, values, feature);
}

HRESULT MireloDiagram::CreateSubLinkFromAttributes(IMireloFeatureClass* featureClass,
                                                   IUnknown* context, BSTR name,
                                                   IMireloFeature** feature) {
  HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass) return E_INVALIDARG;
  CreationTarget target;
  if (FAILED(hr = ResolveCreationTarget(featureClass, 5, false, &target))) return hr;
  NewElementRow values;
  values.name = name;
  values.generatesName = true;
  values.columns = PlaceholderEndColumns();
  values.columns.push_back({columns::kSubLinkReferenceLink, Variant(u"")});
  values.appliesEventAttributes = true;
  values.context = context;
  return CreateElementRow(target, values, feature);
}

}  // namespace orvo
