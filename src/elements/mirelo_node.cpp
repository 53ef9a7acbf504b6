/*
 * Gives a node element of a diagram its point behaviour: it builds and moves the node's geometry,
 * keeps its root and end flags, and works out where edges meet its ports. A node first gets its
 * name, net and class, then its shape, and then enters the net's node table; removal takes it out
 * of that table. Changes are announced through the Notify methods before the new value is written,
 * and the Commit methods later turn the pending marks into change bits. Shape changes and removals
 * are passed on to the edges in the two link lists, so those paths run through
 * ForEachIncidentLink. The initial position (initialPoint_ and the initial columns) is kept apart
 * from the current geometry.
 */
#include "elements/mirelo_node.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "classes/schematic_element_class.h"
#include "com/text.h"
#include "dataset/dataset_helpers.h"
#include "elements/element_columns.h"
#include "elements/kind_values.h"
#include "elements/point_parts.h"
#include "frame/prefetch.h"
#include "framework/create_instance.h"
#include "framework/variant.h"
#include "helpers/element_shapes.h"
#include "interfaces/schematic_objects.h"

namespace orvo {

// The three interfaces this class adds are tried first; any other identifier goes to the base.
HRESULT MireloNode::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IMireloNodeImpl, IMireloFeatureNodeFlags, IMireloFeatureNodeGeometry>(
          this, riid, out)) {
    return S_OK;
  }
  return MireloNodeBase::InternalQueryInterface(riid, out);
}

LONG MireloNode::ClassGeometryType(LONG fallback) const {
  return point_parts::ClassGeometryType(ElementClass().Get(), fallback);
}

// Calls `call` for the edges that end here, then for those that start here. Each walk goes over a
// snapshot because a call may remove its edge, which edits the list. The second snapshot is taken
// only after the first walk, so an edge from this node to itself that the first walk removed is
// not met again; one that was merely notified is met twice.
template <class Call>
void MireloNode::ForEachIncidentLink(Call call) {
  for (const IncidentLinkList* list : {&EndingLinks(), &StartingLinks()}) {
    for (const ComPtr<IMireloLink>& link : list->Snapshot()) call(link.Get());
  }
}

// ---------------------------------------------------------------------------
// Start

HRESULT MireloNode::Initialize(BSTR name, IMireloNetImpl* net, SchematicElementClass* klass) {
  // Name, net and class are set before the net takes the node in. A null net is refused only after
  // that step, so E_UNEXPECTED can come back from a node that is already attached.
  HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  return net->AddNode(static_cast<IMireloNodeImpl*>(this));
}

// Builds the node from attributes before it enters the net. Notices are off here, so a flag
// attribute changes its bit without a record in the net. Without position attributes x and y stay
// 0 and the point is built at (0, 0).
HRESULT MireloNode::InitializeWithAttributes(BSTR name, IMireloNetImpl* net,
                                             SchematicElementClass* klass,
                                             IEnumSchematicAttribute* attributes) {
  HRESULT hr = Attach(name, net, static_cast<ISchematicElementClass*>(klass));
  if (FAILED(hr)) return hr;
  if (!net) return E_UNEXPECTED;
  double x = 0;
  double y = 0;
  HRESULT applied = S_OK;
  if (attributes) {
    applied = ApplyAttributeList({.notify = false, .layout = true}, &x, &y, attributes, nullptr,
                                 nullptr);
  }
  ComPtr<IGeometry> point;
  const HRESULT built = BuildPointGeometry(x, y, point.Put());
  Geometry() = point;
  // A failed attribute or a failed geometry does not keep the node out of the net. Their errors
  // are held back and reported afterwards: first the net's, then the geometry's, then the
  // attributes'.
  const HRESULT added = net->AddNode(static_cast<IMireloNodeImpl*>(this));
  if (FAILED(added)) return added;
  if (FAILED(built)) return built;
  return FAILED(applied) ? applied : S_OK;
}

HRESULT MireloNode::BuildPointGeometry(double x, double y, IGeometry** geometry) {
  return point_parts::BuildPointShape(*this, ClassGeometryType(1), 1, x, y, geometry);
}

// ---------------------------------------------------------------------------
// Attributes

HRESULT MireloNode::ApplyPosition(ApplyMode mode, bool isX, ISchematicAttribute* attribute,
                                  IUnknown* context, double* x, double* y, bool* changed) {
  // Set before the value is read, so while the diagram flag is 0 a position attribute counts as a
  // change even when it repeats the old coordinate. ApplyAttribute rebuilds the geometry on this
  // mark.
  if (changed && GetDiagramFlag() == 0) *changed = true;
  return point_parts::ApplyPositionAttribute(*this, mode.notify, mode.layout, isX, attribute,
                                             context, x, y, &initialPoint_);
}

HRESULT MireloNode::ApplyFlag(ApplyMode mode, ULONG bit, ISchematicAttribute* attribute,
                              IUnknown* context) {
  bool value = false;
  const HRESULT hr = GetAttributeValueAsBool(attribute, context, &value);
  if (FAILED(hr)) return hr;
  // An unchanged value ends here, so it leaves no notice behind. Otherwise the notice goes out
  // while the flag still has its old value, and the bit is written whatever the notice returns.
  if (value == ((flags_ & bit) != 0)) return S_OK;
  const VARIANT_BOOL root = bit == kRootBit ? VARIANT_TRUE : VARIANT_FALSE;
  if (mode.notify) NotifyNodeFlagChanged(root);
  PutFlag(bit, value ? VARIANT_TRUE : VARIANT_FALSE);
  return S_OK;
}

// Sorts the attributes by their text: position, rotation and the two flags have their own
// handling, and the rest go to ApplyPlainAttribute. `x` and `y` carry the caller's starting
// coordinates in and the resulting ones out; `changed` may be null when the caller builds the
// geometry anyway.
HRESULT MireloNode::ApplyAttributeList(ApplyMode mode, double* x, double* y,
                                       IEnumSchematicAttribute* attributes, bool* changed,
                                       IUnknown* context) {
  return WalkAttributes(attributes, false, [&](std::u16string_view text,
                                               ISchematicAttribute* attribute) {
    if (com::SameText(text, u"InitialXPosition") || com::SameText(text, u"InitialYPosition")) {
      return ApplyPosition(mode, com::SameText(text, u"InitialXPosition"), attribute, context, x, y, changed);
    }
    if (com::SameText(text, u"InitialRotation")) {
      return ApplyInitialRotation(mode.notify, attribute, context);
    }
    if (com::SameText(text, u"RootFlag")) {
      return ApplyFlag(mode, kRootBit, attribute, context);
    }
    if (com::SameText(text, u"EndFlag")) {
      return ApplyFlag(mode, kEndBit, attribute, context);
    }
    return ApplyPlainAttribute(mode.notify, attribute, context);
  });
}

// Loads the node from its feature, then lets the attributes work on it. The results of the
// attribute walk and of the geometry build are not passed on; only a null feature fails.
HRESULT MireloNode::ApplyAttributes(IMireloFeature* feature, IEnumSchematicAttribute* attributes,
                                    IUnknown* context) {
  if (!feature) return E_FAIL;
  if (!IsSameObject(feature, Feature().Get())) Feature().Assign(feature);
  ComPtr<IGeometry> shape;
  feature->get_ShapeCopy(shape.Put());
  SetRotation(RowDouble(feature, columns::kRotation));
  double x = 0;
  double y = 0;
  // The stored coordinates are needed only to build a missing shape or as the starting point for
  // attributes, so they are not read otherwise.
  if (!shape || attributes) {
    Variant rowX;
    Variant rowY;
    feature->get_Value(columns::kInitialX, rowX.Put());
    feature->get_Value(columns::kInitialY, rowY.Put());
    // Both columns must hold a double or neither is used: an X of 12.5 beside a null Y gives (0,
    // 0), not (12.5, 0).
    if (rowX.Type() == VT_R8 && rowY.Type() == VT_R8) {
      x = rowX.Get().dblVal;
      y = rowY.Get().dblVal;
    }
  }
  if (attributes) {
    bool changed = false;
    ApplyAttributeList({.notify = true, .layout = true}, &x, &y, attributes, &changed, context);
  }
  // A shape that came with the feature is kept as it is; x and y, even as the attributes left
  // them, shape the geometry only when the feature had none. The notice does not propagate, so the
  // edges are not told.
  if (!shape) {
    NotifyShapeChanged(VARIANT_FALSE);
    BuildPointGeometry(x, y, shape.Put());
  }
  Geometry() = shape;
  return S_OK;
}

HRESULT MireloNode::ApplyAttribute(IEnumSchematicAttribute* attributes, IUnknown* context) {
  double x = 0;
  double y = 0;
  // Starting from the row's coordinates lets an attribute for one axis find the other axis at its
  // stored value. Without a feature both start at 0.
  if (attributes && Feature()) {
    x = RowDouble(Feature().Get(), columns::kInitialX);
    y = RowDouble(Feature().Get(), columns::kInitialY);
  }
  if (!attributes) return S_OK;
  bool changed = false;
  ApplyAttributeList({.notify = true, .layout = false}, &x, &y, attributes, &changed, context);
  // Only a position attribute leads to a new geometry; flags and rotation leave the shape alone.
  // The notice propagates because the edges ending at this point have to follow it.
  if (changed) {
    NotifyShapeChanged(VARIANT_TRUE);
    ComPtr<IGeometry> shape;
    BuildPointGeometry(x, y, shape.Put());
    Geometry() = shape;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Rows

HRESULT MireloNode::StoreInitialPositionFields() {
  return point_parts::StoreInitialPosition(*this, Feature(), &initialPoint_);
}

HRESULT MireloNode::StoreToRow(IUnknown* context, IFeature* row, VARIANT_BOOL valuesOnly) {
  if (IsDeleted()) return ReportNodeDeleted();
  // The point columns are left out only for exactly VARIANT_TRUE, or when there is no row; the
  // base's columns are handled in either case.
  if (valuesOnly != VARIANT_TRUE && row) {
    point_parts::StorePointColumns(row, ChangeBits(), Rotation(),
                                   [this](IPoint** initial) { return get_InitialPoint(initial); });
  }
  return MireloNodeBase::StoreToRow(context, row, valuesOnly);
}

namespace {
// How far a point node's IMireloNode lies from the node's start, and the
// table of that interface's functions: one of each for every node of the
// final class, taken from each node made.
std::atomic<std::ptrdiff_t> nodeInterfaceOffset{0};
std::atomic<const void*> nodeInterfaceTable{nullptr};

// Reads the first word of the interface, where the COM binary layout keeps the pointer to the
// function table.
const void* FunctionTableOf(const IMireloNode* face) {
  return *reinterpret_cast<const void* const*>(face);
}
}  // namespace

// By the time this body runs the table pointer is that of the final class, which is what
// LibraryNodeOf compares with. Every constructor stores the same two values and nothing else is
// published through them, so relaxed order is enough.
MireloNode::MireloNode(IUnknown* outer) : MireloNodeBase(outer) {
  const IMireloNode* face = this;
  const auto start = reinterpret_cast<std::uintptr_t>(this);
  nodeInterfaceOffset.store(static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(face) - start),
                            std::memory_order_relaxed);
  nodeInterfaceTable.store(FunctionTableOf(face), std::memory_order_relaxed);
}

// Finds the library's own node behind an interface, or null. The result carries no reference: it
// lives only as long as the caller keeps `node` held.
MireloNode* LibraryNodeOf(IMireloNode* node) {
  if (!node) return nullptr;
  // The class is final, so an interface with its table is a point node's; an
  // aggregated node answers as its outer object does, which is asked.
  if (FunctionTableOf(node) == nodeInterfaceTable.load(std::memory_order_relaxed)) {
    // The downcast is valid only after the table has matched; on an interface of another class it
    // would be undefined. Before the first node is made the stored table is null, so the query
    // below decides.
    auto* own = static_cast<MireloNode*>(node);
    if (!own->IsAggregated()) return own;
  }
  ComPtr<IMireloElementInternal> internal;
  if (FAILED(QueryInterfaceAs(node, &internal)) || !internal) return nullptr;
  return internal->Self()->AsPointNode();
}

void MireloNode::PrefetchObjectOf(const IMireloNode* node) {
  if (!node) return;
  const auto face = reinterpret_cast<std::uintptr_t>(node);
  // The range starts at the node's first byte and ends just after the interface's table pointer.
  // With an offset of 200 and 8-byte pointers, that is 208 bytes from the start.
  const auto offset = static_cast<std::uintptr_t>(nodeInterfaceOffset.load(std::memory_order_relaxed));
  // A link reads the element's part of its end node (its counts, removal
  // mark, name and shape) and the interface itself; what lies past it, the
  // lists of links and the symbol cells, is read by other walks.
  PrefetchBytes(reinterpret_cast<const void*>(face - offset), offset + sizeof(void*));
}

void MireloNode::PrefetchRecordParts(int step) const {
  if (step == 0) return PrefetchBytes(this, sizeof(MireloNode));
  // The initial point is kept in the node's own bytes, which step 0 asks for.
  MireloNodeBase::PrefetchRecordParts(step);
}

HRESULT MireloNode::FillFeatureRow(IMireloFeatureImpl* record) {
  if (!record) return E_POINTER;
  // A node without geometry gets a point at (0, 0) first, so that the shape column is filled from
  // a geometry. The node keeps that point afterwards.
  if (!Geometry()) {
    ComPtr<IGeometry> shape;
    BuildPointGeometry(0, 0, shape.Put());
    Geometry() = shape;
  }
  point_parts::FillPointColumns(record, Geometry().Get(), Rotation(), initialPoint_);
  return MireloNodeBase::FillFeatureRow(record);
}

// ---------------------------------------------------------------------------
// Element operations

HRESULT MireloNode::get_Modified(VARIANT_BOOL* modified) {
  // A container always has its shape written back.
  ComPtr<IPointCollection> container = Geometry().As<IPointCollection>();
  if (container) AddChangeFlags(changed::kShape);
  return MireloNodeBase::get_Modified(modified);
}

// Hands BringBack the two steps a removed node needs: entering the net's node table again, and the
// base's making of the feature.
HRESULT MireloNode::CreateFeature(ULONG id, IRowBuffer* buffer) {
  return BringBack(
      [this](IMireloNetImpl* net) { return net->AddNode(static_cast<IMireloNodeImpl*>(this)); },
      [&] { return MireloNodeBase::CreateFeature(id, buffer); });
}

HRESULT MireloNode::RemoveElement(VARIANT_BOOL notify, VARIANT_BOOL releaseClass) {
  if (IsDeleted()) return ReportNodeDeleted();
  // Leaving the node table lets go of the table's reference.
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  if (Net()) Net()->RemoveNode(static_cast<IMireloNodeImpl*>(this));
  return MireloNodeBase::RemoveElement(notify, releaseClass);
}

// Removes the edges first, since an edge holds its end nodes and stands in their lists. If an edge
// is still listed afterwards the node stays and E_FAIL is returned.
HRESULT MireloNode::Remove() {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  ForEachIncidentLink([](IMireloLink* link) {
    if (ComPtr<IMireloElement> element = ComPtr<IMireloLink>(link).As<IMireloElement>()) {
      element->Remove();
    }
  });
  if (!EndingLinks().IsEmpty() || !StartingLinks().IsEmpty()) return E_FAIL;
  // Removing the edges can have removed this node too. A second removal would be refused as an
  // operation on a deleted node, so the work counts as done.
  if (IsDeleted()) return S_OK;
  return RemoveElement(VARIANT_TRUE, VARIANT_FALSE);
}

// Does the same with the caller's `notify` handed to each edge, but does not look for edges that
// stayed in the lists before it removes the node.
HRESULT MireloNode::Remove(VARIANT_BOOL notify) {
  if (IsDeleted()) return S_OK;
  ComPtr<IUnknown> self(NonDelegatingUnknown());
  ForEachIncidentLink([notify](IMireloLink* link) {
    if (ComPtr<IMireloElementImpl> element = ComPtr<IMireloLink>(link).As<IMireloElementImpl>()) {
      element->Remove(notify);
    }
  });
  if (IsDeleted()) return S_OK;
  return RemoveElement(notify, VARIANT_FALSE);
}

HRESULT MireloNode::UpdateShapeFromStore() {
  HRESULT hr = MireloNodeBase::UpdateShapeFromStore();
  if (FAILED(hr)) return hr;
  // Stays 0 when the initial rotation cannot be read, so the node is then turned to 0.
  double initial = 0;
  get_InitialRotation(&initial);
  return PutFeatureRotation(initial);
}

// Goes back to the initial coordinates in the feature's row and to rotation 0. Going through
// MoveTo also announces the shape change to the edges.
HRESULT MireloNode::RestoreInitialGeometry() {
  if (IsDeleted()) return ReportNodeDeleted();
  const double x = RowDouble(Feature().Get(), columns::kInitialX);
  const double y = RowDouble(Feature().Get(), columns::kInitialY);
  HRESULT hr = MoveTo(x, y);
  if (SUCCEEDED(hr)) hr = PutFeatureRotation(0.0);
  return hr;
}

HRESULT MireloNode::putref_Geometry(IGeometry* geometry) {
  ComPtr<IGeometry> shape;
  // The leading :: is needed because the member TransformGeometry hides the free function of that
  // name. A null geometry skips the conversion and reaches the base as null.
  if (geometry) ::TransformGeometry(geometry, ClassGeometryType(1), 1, 0, shape.Put());
  return MireloNodeBase::putref_Geometry(shape.Get());
}

HRESULT MireloNode::NotifyShapeChanged(VARIANT_BOOL propagate) {
  const HRESULT hr = MireloNodeBase::NotifyShapeChanged(propagate);
  // S_FALSE counts as success for callers but stops the spread here, so the edges hear only of a
  // notice the base answered with S_OK.
  if (hr == S_OK && propagate == VARIANT_TRUE) {
    ForEachIncidentLink([](IMireloLink* link) {
      if (ComPtr<IMireloElementEditImpl> edit =
              ComPtr<IMireloLink>(link).As<IMireloElementEditImpl>()) {
        edit->NotifyShapeChanged(VARIANT_TRUE);
      }
    });
  }
  return hr;
}

HRESULT MireloNode::NotifyNodeFlagChanged(VARIANT_BOOL root) {
  if (IsDeleted()) return ReportNodeDeleted();
  const ULONG bit = root == VARIANT_TRUE ? pending::kSecond : pending::kThird;
  // Only the two named values wait for their flush; any other records again.
  if ((root == VARIANT_TRUE || root == VARIANT_FALSE) && (PendingBits() & bit)) return S_FALSE;
  if (!Net()) return E_FAIL;
  // Marked before the net is called, so that a notice for the same flag arriving during the call
  // gets S_FALSE. A failed record takes the mark back; otherwise later changes would be taken for
  // recorded and be lost.
  SetPending(bit);
  const HRESULT hr = Net()->RecordNodeFlagChange(AsImpl(), root);
  if (FAILED(hr)) ClearPending(bit);
  return hr;
}

// The two flags wait under separate pending bits but end in one change bit, so a commit of either
// marks the whole group.
HRESULT MireloNode::CommitNodeFlagChanged(IUnknown*, VARIANT_BOOL root) {
  Commit(root == VARIANT_TRUE ? pending::kSecond : pending::kThird, changed::kSecondGroup);
  return S_OK;
}

// This is where a point given to SetPoint reaches the initial position fields: SetPoint announces
// the change, and the commit stores initialPoint_ after the base has succeeded.
HRESULT MireloNode::CommitPositionChanged(IUnknown* context) {
  const HRESULT hr = MireloNodeBase::CommitPositionChanged(context);
  if (FAILED(hr)) return hr;
  return StoreInitialPositionFields();
}

// ---------------------------------------------------------------------------
// Flags

HRESULT MireloNode::GetFlag(ULONG bit, VARIANT_BOOL* flag) {
  if (!flag) return E_POINTER;
  *flag = (flags_ & bit) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Only exactly VARIANT_TRUE, which is -1, sets the bit. Any other value clears it, 1 included.
HRESULT MireloNode::PutFlag(ULONG bit, VARIANT_BOOL flag) {
  if (flag == VARIANT_TRUE) {
    flags_ |= bit;
  } else {
    flags_ &= ~bit;
  }
  return S_OK;
}

// Sets the bit with no notice and no check for removal, so nothing is recorded in the net; the
// root variant below does the same.
HRESULT MireloNode::SetEndFlagQuiet() {
  flags_ |= kEndBit;
  return S_OK;
}

HRESULT MireloNode::SetRootFlagQuiet() {
  flags_ |= kRootBit;
  return S_OK;
}

HRESULT MireloNode::GetFeatureFlag(ULONG bit, VARIANT_BOOL* flag) {
  if (IsDeleted()) return ReportNodeDeleted();
  return GetFlag(bit, flag);
}

// Announces the change even when the flag already has this value, unlike ApplyFlag. The outcome of
// the notice does not stop the write.
HRESULT MireloNode::PutFeatureFlag(ULONG bit, VARIANT_BOOL flag) {
  if (IsDeleted()) return ReportNodeDeleted();
  NotifyNodeFlagChanged(bit == kRootBit ? VARIANT_TRUE : VARIANT_FALSE);
  return PutFlag(bit, flag);
}

// The rotation is stored before the shape is converted and stays set even when the conversion
// fails.
HRESULT MireloNode::TransformGeometry(IGeometry* geometry, double rotation) {
  SetRotation(rotation);
  return point_parts::TransformShape(geometry, ClassGeometryType(4), 1, &Geometry());
}

HRESULT MireloNode::RebuildGeometry() {
  // An existing geometry is left untouched; only a missing one is replaced, by a point at (0, 0).
  if (Geometry()) return S_OK;
  ComPtr<IGeometry> shape;
  const HRESULT hr = BuildPointGeometry(0, 0, shape.Put());
  Geometry() = shape;
  return hr;
}

// ---------------------------------------------------------------------------
// IMireloFeatureNodeGeometry

HRESULT MireloNode::get_Point(IPoint** point) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!point) return E_POINTER;
  *point = nullptr;
  return TransformGeometryToPoint(Geometry().Get(), VARIANT_TRUE, point);
}

HRESULT MireloNode::put_Point(IPoint* point) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!point) return E_UNEXPECTED;
  if (!Geometry()) return E_FAIL;
  double x = 0;
  double y = 0;
  // Turns the given point into coordinates for this element; MoveTo takes plain numbers and cannot
  // tell which reference they are in.
  point_parts::PositionInElement(*this, point, &x, &y);
  return MoveTo(x, y);
}

HRESULT MireloNode::get_InitialPoint(IPoint** point) {
  if (IsDeleted()) return ReportNodeDeleted();
  return point_parts::InitialPointOf(*this, Feature().Get(), point);
}

// Sets the initial point only; the current geometry does not move. A point that yields no copy
// clears the initial point and still returns S_OK.
HRESULT MireloNode::SetPoint(IPoint* point) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!point) return E_FAIL;
  NotifyPositionChanged();
  ComPtr<IPoint> copy;
  TransformGeometryToPoint(GeometryOf(point).Get(), VARIANT_TRUE, copy.Put());
  initialPoint_.Reset();
  if (!copy) return S_OK;
  if (ComPtr<IGeometry> geometry = copy.As<IGeometry>()) {
    ComPtr<ISpatialReference> reference;
    // The coordinates are kept as bare numbers, so they must be brought into the element's own
    // reference before they are read.
    GetSpatialReference(reference.Put());
    if (reference) geometry->Project(reference.Get());
  }
  double x = 0;
  double y = 0;
  copy->QueryCoords(&x, &y);
  initialPoint_.Set(x, y);
  return S_OK;
}

// Moves the geometry in place to (x, y). The edges are told before the coordinates change.
HRESULT MireloNode::MoveTo(double x, double y) {
  if (IsDeleted()) return ReportNodeDeleted();
  NotifyShapeChanged(VARIANT_TRUE);
  ProjectGeometry();
  if (ComPtr<IPoint> point = Geometry().As<IPoint>()) return point->PutCoords(x, y);
  ComPtr<IPoint> centre;
  ComPtr<ITransform2D> transform = Geometry().As<ITransform2D>();
  if (FAILED(get_Point(centre.Put())) || !centre || !transform) return E_FAIL;
  double cx = 0;
  double cy = 0;
  centre->QueryCoords(&cx, &cy);
  // A shape that is no point is shifted as a whole so that its centre lands on the target: a
  // centre at (3, 4) moved to (10, 10) shifts by (7, 6).
  return transform->Move(x - cx, y - cy);
}

HRESULT MireloNode::QueryCoords(double* x, double* y) {
  if (IsDeleted()) return ReportNodeDeleted();
  return point_parts::QueryPointCoords(*this, Geometry(), x, y);
}

// A node without a symbol cell, a net or a symbology has 0 ports; that is an answer with S_OK, not
// a failure.
HRESULT MireloNode::GetPortCount(IUnknown* context, ULONG* count) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!count) return E_POINTER;
  *count = 0;
  ULONG cell = 0;
  if (!CellIn(context, &cell)) return S_OK;
  ComPtr<IMireloDiagramSymbologyImpl> symbology;
  if (!Net() || FAILED(QueryInterfaceAs(Net(), &symbology)) || !symbology) return S_OK;
  return symbology->GetCellValue(context, static_cast<LONG>(cell), count);
}

HRESULT MireloNode::GetPortPoint(IUnknown* context, LONG port, IPoint** point) {
  if (IsDeleted()) return ReportNodeDeleted();
  HRESULT hr = get_Point(point);
  if (FAILED(hr)) return hr;
  ULONG cell = 0;
  // Port 0 and below mean the node itself, so its own point is the answer. It also stays the
  // answer when the port's coordinates cannot be had.
  if (port > 0 && *point && CellIn(context, &cell)) {
    double x = 0;
    double y = 0;
    if (SUCCEEDED(QueryPortCoords(context, port, &x, &y))) (*point)->PutCoords(x, y);
  }
  return S_OK;
}

// Lends the node's own geometry object as the end point, which saves making a new one; a caller
// that changed it would move the node. Null does not mean that there is no end point, only that
// the node's point cannot stand for it as it is.
ComPtr<IPoint> MireloNode::LendEndPoint(IUnknown* context, LONG port,
                                       ISpatialReference* reference) {
  if (IsDeleted() || !Geometry()) return nullptr;
  ComPtr<IPoint> own = Geometry().As<IPoint>();
  VARIANT_BOOL empty = VARIANT_TRUE;
  if (!own || FAILED(Geometry()->get_IsEmpty(&empty)) || empty != VARIANT_FALSE) return nullptr;
  ULONG cell = 0;
  // A port of a node with a symbol cell can lie beside the node's point, so the point cannot be
  // lent.
  if (port > 0 && CellIn(context, &cell)) return nullptr;
  // A projection from or to no reference, or within one, leaves the
  // coordinates as they are.
  ComPtr<ISpatialReference> ownReference;
  Geometry()->get_SpatialReference(ownReference.Put());
  // Compared by object, so two separate objects for the same reference count as different. That
  // costs only the loan, never a wrong coordinate.
  if (ownReference && reference && ownReference.Get() != reference) return nullptr;
  return own;
}

HRESULT MireloNode::QueryPortCoords(IUnknown* context, LONG port, double* x, double* y) {
  if (IsDeleted()) return ReportNodeDeleted();
  // The node's own position is written first and serves as the answer on each early S_OK return
  // below.
  HRESULT hr = QueryCoords(x, y);
  if (FAILED(hr)) return hr;
  ULONG cell = 0;
  ComPtr<IMireloDiagramSymbologyImpl> symbology;
  if (port <= 0 || !CellIn(context, &cell) || !Net() ||
      FAILED(QueryInterfaceAs(Net(), &symbology)) || !symbology) {
    return S_OK;
  }
  ComPtr<ISpatialReference> own;
  GetSpatialReference(own.Put());
  ComPtr<IPoint> point = NewPoint(own.Get(), *x, *y);
  ComPtr<IGeometry> geometry = point.As<IGeometry>();
  if (!Geometry() || !geometry) return S_OK;
  double dx = 0;
  double dy = 0;
  ComPtr<IUnknown> entry;
  if (symbology->GetPortOffset(context, static_cast<LONG>(cell), port, &dx, &dy, entry.Put()) !=
      S_OK) {
    return S_OK;
  }
  // The port offset is counted in the symbol entry's reference, so the point goes there, is
  // shifted, and comes back. If it stands at (100, 200) there and the offset is (0.5, -1), the
  // point (100.5, 199) is projected back.
  geometry->Project(ReferenceOf(entry.Get()).Get());
  double px = 0;
  double py = 0;
  point->QueryCoords(&px, &py);
  point->PutCoords(px + dx, py + dy);
  geometry->Project(own.Get());
  return point->QueryCoords(x, y);
}

HRESULT MireloNode::QueryBoundingBox(IUnknown* context, double* xmin, double* ymin,
                                     double* xmax, double* ymax) {
  if (IsDeleted()) return ReportNodeDeleted();
  if (!xmin || !ymin || !xmax || !ymax) return E_POINTER;
  const LONG type = ClassGeometryType(4);
  double x = 0;
  double y = 0;
  HRESULT hr = QueryCoords(&x, &y);
  if (FAILED(hr)) return hr;
  // A class with another geometry type is measured by its shape, with the node's position passed
  // along. For type 1 the extent comes from the symbol cell instead, since a point has none of its
  // own.
  if (type != 1) {
    ComPtr<IGeometry> shape;
    get_Geometry(context, shape.Put());
    return point_parts::ShapeBoundingBox(shape.Get(), x, y, xmin, ymin, xmax, ymax);
  }
  return QueryCellBounds(context, x, y, Geometry() != nullptr, xmin, ymin, xmax, ymax);
}

}  // namespace orvo
