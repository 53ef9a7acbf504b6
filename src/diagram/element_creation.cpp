// The feature side's creation of elements: nodes, links, nodes on links and
// sublinks, each with its new feature row, from a point, two end features or
// a reference link, and the three creations whose element takes its ends,
// reference link or position from its class's attributes.
#include "diagram/element_creation.h"

#include "dataset/dataset_helpers.h"
#include "diagram/mirelo_diagram.h"
#include "elements/element_columns.h"
#include "elements/mirelo_element.h"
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
      {columns::kFromName, Variant(from.View())},  {columns::kFromPort, Variant(LONG{0})},
      {columns::kToName, Variant(to.View())},      {columns::kToPort, Variant(LONG{0})},
      {columns::kFlowDirection, Variant(LONG{0})},
  };
}

// The placeholder ends of a link or sublink whose attributes give the real ones.
std::vector<KindColumn> PlaceholderEndColumns() {
  return {
      {columns::kFromName, Variant(u"")},          {columns::kToName, Variant(u"")},
      {columns::kFromPort, Variant(LONG{0})},      {columns::kToPort, Variant(LONG{0})},
      {columns::kFlowDirection, Variant(LONG{0})},
  };
}

// The values of a creation whose element takes its real ends, reference link
// or position from its class's attributes: placeholders until then.
NewElementRow AttributeDrivenRow(BSTR name, bool generatesName, IUnknown* context,
                                 std::vector<KindColumn> columns) {
  NewElementRow values;
  // The name and the context are borrowed, not copied. They stay valid because the row values are
  // used up before the creating call returns to its caller.
  values.name = name;
  values.generatesName = generatesName;
  values.columns = std::move(columns);
  values.appliesEventAttributes = true;
  values.context = context;
  return values;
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
  // The element is null when the object made lacks its private interface; then only the row can be
  // taken back.
  if (element) element->RemoveQuiet();
}

}  // namespace

// The common path of all creations. The caller's prepare step supplies the name, shape and
// columns; this method makes the row and the element, fills and stores the row, binds the two and
// applies the attributes. The out is set only at the very end, so callers clear it first and a
// failure leaves it null.
HRESULT MireloDiagram::CreateElementRow(IMireloFeatureClass* featureClass, LONG elementType,
                                        bool needsFeatureClass, const PrepareNewRow& prepare,
                                        IMireloFeature** feature) {
  CreationTarget target;
  HRESULT hr = ResolveCreationTarget(featureClass, elementType, needsFeatureClass, &target);
  if (FAILED(hr)) return hr;
  NewElementRow values;
  // Runs once the class is known to fit but before a row exists, so arguments refused by the
  // prepare step leave nothing to undo.
  if (FAILED(hr = prepare(&values))) return hr;
  VARIANT_BOOL outsideSession = VARIANT_FALSE;
  // Asked before the row is made, because the answer wanted is the one from before this call
  // changed anything. If the question fails, the value stays false and no flush follows.
  get_CanStartEdit(&outsideSession);
  ComPtr<IFeature> row;
  hr = target.rows->CreateFeatureRow(row.Put());
  if (FAILED(hr)) return hr;
  if (!row) return E_FAIL;
  ComPtr<IMireloFeature> publicRow = row.As<IMireloFeature>();
  ComPtr<IMireloFeatureImpl> rowImpl = row.As<IMireloFeatureImpl>();
  // The public side is what gets stored, bound and returned, the private side is what takes the
  // column values; a row lacking either is of no use and is deleted.
  if (!publicRow || !rowImpl) {
    DeleteNewRow(row.Get());
    return E_FAIL;
  }
  BString generated;
  BSTR name = values.name;
  // SysStringLen gives 0 for null as well, so a null and an empty name are treated alike. The row
  // has to exist by now, since the name is built from its IDs: object 12 of class 7 gives a name
  // that begins with "12-7-". A name the caller did supply is used unchanged.
  if (values.generatesName && SysStringLen(name) == 0) {
    LONG objectId = 0;
    LONG classId = 0;
    hr = GetFeatureRowIds(publicRow.Get(), target.elementClass.Get(), &objectId, &classId);
    if (SUCCEEDED(hr)) {
      hr = MakeUniqueElementName(static_cast<IMireloNet*>(this), objectId, classId,
                                 target.elementType, generated.Put());
    }
    if (FAILED(hr)) {
      DeleteNewRow(row.Get());
      return hr;
    }
    // This points into generated, which therefore has to live to the end of the method.
    name = generated.Get();
  }
  ComPtr<IMireloElement> made;
  hr = target.elementClass->CreateMireloElement(name, static_cast<IMireloDiagram*>(this),
                                                made.Put());
  // Success without an element is made a failure, so that the row is deleted here as well.
  if (SUCCEEDED(hr) && !made) hr = E_FAIL;
  if (FAILED(hr)) {
    DeleteNewRow(row.Get());
    return hr;
  }
  ComPtr<IMireloElementImpl> element = made.As<IMireloElementImpl>();
  ComPtr<IMireloElementEditImpl> edit = made.As<IMireloElementEditImpl>();
  // From here on failures are gathered in hr and each later step runs only while it is good; the
  // single test further down then takes back row and element together.
  hr = element && edit ? FillNewFeatureRow(this, name, values.shape.Get(), rowImpl.Get()) : E_FAIL;
  for (const KindColumn& column : values.columns) {
    if (FAILED(hr)) break;
    const HRESULT written = rowImpl->PutRowValue(column.index, column.value.Get());
    // Only a required column passes its result on. If writing the rotation fails, hr keeps its
    // success and the next column is still written; if an end name fails, the loop stops and the
    // creation is undone.
    if (column.required) hr = written;
  }
  // The order matters: the row is stored with all its values before it is bound to the element,
  // and the element hears of its creation only when the binding holds.
  if (SUCCEEDED(hr)) hr = publicRow->Store();
  if (SUCCEEDED(hr)) hr = BindFeatureRecord(target.featureClass, publicRow.Get(), made.Get());
  if (SUCCEEDED(hr)) hr = edit->NotifyCreated(publicRow.Get());
  if (FAILED(hr)) {
    TakeBack(row.Get(), element.Get());
    return hr;
  }
  ComPtr<IEnumSchematicAttribute> attributes;
  // For the other creations the enumerator stays null, and the context is withheld from
  // ApplyAttributes too.
  if (values.appliesEventAttributes) {
    target.elementClass->get_EventAttributes(kCreationEvent, attributes.Put());
  }
  // The element takes the row as its feature; what its attributes answer
  // does not undo the creation.
  element->ApplyAttributes(publicRow.Get(), attributes.Get(),
                           values.appliesEventAttributes ? values.context : nullptr);
  // Reached only by a creation that succeeded, and only if an edit could have been started when
  // the call began.
  if (outsideSession == VARIANT_TRUE) FlushChanges(nullptr);
  *feature = publicRow.Detach();
  return S_OK;
}

HRESULT MireloDiagram::CreateNode(IMireloFeatureClass* featureClass, IGeometry* geometry, BSTR name,
                                  IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !geometry) return E_INVALIDARG;
  // Element type 1. The class must be an IFeatureClass as well, because the geometry is fitted to
  // it below.
  return CreateElementRow(
      featureClass, 1, true,
      [&](NewElementRow* values) {
        ComPtr<IFeatureClass> hostClass =
            ComPtr<IMireloFeatureClass>(featureClass).As<IFeatureClass>();
        if (FAILED(TransformGeometryForClass(geometry, hostClass.Get(), values->shape.Put())) ||
            !values->shape) {
          return E_FAIL;
        }
        double x = 0.0;
        double y = 0.0;
        // The point is read from the transformed shape and not from the caller's geometry, so the
        // initial position is in the same coordinates as the shape stored in the row.
        PointOfShape(values->shape.Get(), &x, &y);
        values->name = name;
        values->generatesName = true;
        values->columns = {
            {columns::kInitialX, Variant(x)}, {columns::kInitialY, Variant(y)}, Rotation()};
        return S_OK;
      },
      feature);
}

// The new link refers to its ends by name, in columns of its row. The two features are only read,
// and no geometry is given to the row.
HRESULT MireloDiagram::CreateLink(IMireloFeatureClass* featureClass, IMireloFeature* origin,
                                  IMireloFeature* extremity, BSTR name, IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !origin || !extremity) return E_INVALIDARG;
  return CreateElementRow(
      featureClass, 2, false,
      [&](NewElementRow* values) {
        const BString from = FeatureName(origin);
        const BString to = FeatureName(extremity);
        // An end without a readable name could not be referred to, so the link is refused while
        // there is still no row.
        if (from.View().empty() || to.View().empty()) return E_INVALIDARG;
        values->name = name;
        values->generatesName = true;
        values->columns = LinkColumns(from, to);
        return S_OK;
      },
      feature);
}

// Places the node by a fraction of the link's length, whichever way the caller gives the position.
// The range test is written as a negation so that a relative position that is not a number is
// refused too, as every comparison with it is false.
HRESULT MireloDiagram::CreateNodeOnLink(IMireloFeatureClass* featureClass,
                                        IMireloFeature* referenceLink, double position,
                                        VARIANT_BOOL relative, BSTR name,
                                        IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass || !referenceLink) return E_INVALIDARG;
  // A relative position is checked before the class is read.
  if (relative == VARIANT_TRUE && !(position >= 0.0 && position <= 1.0)) return E_INVALIDARG;
  return CreateElementRow(
      featureClass, 4, false,
      [&](NewElementRow* values) {
        double fraction = 0.0;
        // A distance of 25 along a link 100 long gives 0.25, while a relative position of 0.25 is
        // kept as it is. The column holds the fraction in both cases.
        const HRESULT placed = NodeOnLinkFraction(referenceLink, position, relative, &fraction);
        if (FAILED(placed)) return placed;
        const BString link = FeatureName(referenceLink);
        if (link.View().empty()) return E_INVALIDARG;
        values->name = name;
        values->generatesName = true;
        values->columns = {Rotation(),
                           {columns::kInitialPosition, Variant(fraction)},
                           {columns::kNodeReferenceLink, Variant(link.View())}};
        return S_OK;
      },
      feature);
}

HRESULT MireloDiagram::CreateSubLink(IMireloFeatureClass* featureClass,
                                     IMireloFeature* referenceLink, IMireloFeature* from,
                                     IMireloFeature* to, BSTR name, IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  // Null arguments are refused before the reference link is asked anything.
  if (!featureClass || !referenceLink || !from || !to) return E_INVALIDARG;
  ComPtr<IMireloFeatureSubLink> subLink;
  // A sublink cannot serve as the reference link of another sublink.
  if (SUCCEEDED(QueryInterfaceAs(referenceLink, &subLink)) && subLink) return E_INVALIDARG;
  return CreateElementRow(
      featureClass, 5, false,
      [&](NewElementRow* values) {
        // The ends are checked against the reference link before their names are read, so features
        // that do not belong to it are refused first.
        const HRESULT ends = CheckSubLinkEnds(referenceLink, from, to);
        if (FAILED(ends)) return ends;
        const BString fromName = FeatureName(from);
        const BString toName = FeatureName(to);
        if (fromName.View().empty() || toName.View().empty()) return E_INVALIDARG;
        values->name = name;
        values->generatesName = true;
        values->columns = LinkColumns(fromName, toName);
        // A sublink's row is that of a link with one more column, the name of the link it is part
        // of.
        values->columns.push_back(
            {columns::kSubLinkReferenceLink, Variant(FeatureName(referenceLink).View())});
        return S_OK;
      },
      feature);
}

HRESULT MireloDiagram::CreateNodeOnLinkFromAttributes(IMireloFeatureClass* featureClass,
                                                      IGeometry* geometry, IUnknown* context,
                                                      BSTR name, IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  // A name is demanded here because this creation generates none. An empty name that is not null
  // passes the test and is used as it is.
  if (!featureClass || !name) return E_INVALIDARG;
  return CreateElementRow(
      featureClass, 4, false,
      [&](NewElementRow* values) {
        *values = AttributeDrivenRow(name, false, context,
                                     {Rotation(),
                                      {columns::kInitialPosition, Variant(0.5)},
                                      {columns::kNodeReferenceLink, Variant(u"")}});
        // The geometry goes into the row as given, without the projection that CreateNode does,
        // and no initial coordinates are derived from it. The position 0.5, the middle of the
        // link, and the empty link name above are placeholders.
        values->shape.Assign(geometry);
        return S_OK;
      },
      feature);
}

// The unnamed argument is not used. The row is first stored with empty end names and ports 0, and
// the class's attributes are applied to the element afterwards with the caller's context.
HRESULT MireloDiagram::CreateLinkFromAttributes(IMireloFeatureClass* featureClass, IUnknown*,
                                                IUnknown* context, BSTR name,
                                                IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass) return E_INVALIDARG;
  return CreateElementRow(
      featureClass, 2, false,
      [&](NewElementRow* values) {
        *values = AttributeDrivenRow(name, false, context, PlaceholderEndColumns());
        return S_OK;
      },
      feature);
}

// Unlike the other two attribute-driven creations, this one generates a name when the caller's is
// null or empty.
HRESULT MireloDiagram::CreateSubLinkFromAttributes(IMireloFeatureClass* featureClass,
                                                   IUnknown* context, BSTR name,
                                                   IMireloFeature** feature) {
  const HRESULT hr = ClearOut(feature);
  if (FAILED(hr)) return hr;
  if (!featureClass) return E_INVALIDARG;
  return CreateElementRow(
      featureClass, 5, false,
      [&](NewElementRow* values) {
        std::vector<KindColumn> columns = PlaceholderEndColumns();
        // The reference link starts as an empty placeholder too, next to the placeholder ends.
        columns.push_back({columns::kSubLinkReferenceLink, Variant(u"")});
        *values = AttributeDrivenRow(name, true, context, std::move(columns));
        return S_OK;
      },
      feature);
}

}  // namespace orvo
