/*
 * Answers a node feature's COM calls by passing them to the element behind the feature. Reads
 * check their output pointers and go through Forward, while changes to flags or points go through
 * Edit. Record values and the extent take another path, through shared helpers that are given this
 * kind's column numbers or geometry interface. The two flag setters read before they write, so an
 * unchanged flag causes no edit.
 */
#include "features/mirelo_feature_node.h"

namespace orvo {

HRESULT MireloFeatureNode::InternalQueryInterface(REFIID riid, void** out) {
  // The kind's own four interfaces are tried first; whatever they don't answer falls to the base
  // feature.
  if (FindInterface<IMireloFeatureNode, IMireloFeatureRotation, IMireloFeatureNodeFlags,
                    IMireloFeatureNodeGeometry>(this, riid, out)) {
    return S_OK;
  }
  return MireloFeature::InternalQueryInterface(riid, out);
}

HRESULT MireloFeatureNode::put_Value(LONG index, VARIANT value) {
  // Both column bounds come from the kind, so the shared helper can tell this record's layout from
  // that of other point kinds.
  return PutPointKindValue(index, value, kFirstKindColumn, kGlobalIdColumn);
}

HRESULT MireloFeatureNode::get_GlobalIDFieldIndex(LONG* index) {
  return GlobalIdFieldIndex(kGlobalIdColumn, index);
}

HRESULT MireloFeatureNode::get_GlobalID(BSTR* id) {
  return GlobalIdOfColumn(kGlobalIdColumn, id);
}

HRESULT MireloFeatureNode::QueryBoundingBox(IUnknown* display, double* xmin, double* ymin,
                                            double* xmax, double* ymax) {
  return PointBoundingBox<IMireloFeatureNodeGeometry>(display, xmin, ymin, xmax, ymax);
}

HRESULT MireloFeatureNode::get_Extent(IUnknown* display, IEnvelope** extent) {
  return PointExtent<IMireloFeatureNodeGeometry>(display, extent);
}

// ---------------------------------------------------------------------------
// Flags

HRESULT MireloFeatureNode::get_RootFlag(VARIANT_BOOL* flag) {
  // The pointer test comes before the element is asked, so a null output ends in E_POINTER with no
  // call made.
  if (!ClearOutput(flag)) return E_POINTER;
  return Forward(&IMireloFeatureNodeFlags::get_RootFlag, flag);
}

HRESULT MireloFeatureNode::put_RootFlag(VARIANT_BOOL flag) {
  VARIANT_BOOL current = 0;
  // The match is exact, not by truth value: with VARIANT_TRUE (-1) stored, a put of -1 returns
  // here, but a put of 1 differs and goes on to Edit. A failed read is not reported; it only means
  // the shortcut can't be taken.
  if (SUCCEEDED(Forward(&IMireloFeatureNodeFlags::get_RootFlag, &current)) && current == flag) {
    return S_OK;
  }
  return Edit(&IMireloFeatureNodeFlags::put_RootFlag, flag);
}

HRESULT MireloFeatureNode::get_EndFlag(VARIANT_BOOL* flag) {
  if (!ClearOutput(flag)) return E_POINTER;
  return Forward(&IMireloFeatureNodeFlags::get_EndFlag, flag);
}

HRESULT MireloFeatureNode::put_EndFlag(VARIANT_BOOL flag) {
  VARIANT_BOOL current = 0;
  // SUCCEEDED has to be tested before the value. Otherwise the starting 0 would pass for a flag
  // that was read, and putting VARIANT_FALSE after a failed read would be dropped instead of
  // reaching Edit.
  if (SUCCEEDED(Forward(&IMireloFeatureNodeFlags::get_EndFlag, &current)) && current == flag) {
    return S_OK;
  }
  return Edit(&IMireloFeatureNodeFlags::put_EndFlag, flag);
}

// ---------------------------------------------------------------------------
// Geometry

HRESULT MireloFeatureNode::get_Point(IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureNodeGeometry::get_Point, point);
}

HRESULT MireloFeatureNode::put_Point(IPoint* point) {
  // Unlike the flags, points are not compared with the current one, so putting the same point
  // again is still an edit.
  return Edit(&IMireloFeatureNodeGeometry::put_Point, point);
}

HRESULT MireloFeatureNode::get_InitialPoint(IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureNodeGeometry::get_InitialPoint, point);
}

HRESULT MireloFeatureNode::SetPoint(IPoint* point) {
  return Edit(&IMireloFeatureNodeGeometry::SetPoint, point);
}

HRESULT MireloFeatureNode::MoveTo(double x, double y) {
  return Edit(&IMireloFeatureNodeGeometry::MoveTo, x, y);
}

HRESULT MireloFeatureNode::QueryCoords(double* x, double* y) {
  // The test stops at the first null: with x null, y is not touched.
  if (!ClearOutput(x) || !ClearOutput(y)) return E_POINTER;
  return Forward(&IMireloFeatureNodeGeometry::QueryCoords, x, y);
}

HRESULT MireloFeatureNode::GetPortCount(IUnknown* context, ULONG* count) {
  if (!ClearOutput(count)) return E_POINTER;
  return Forward(&IMireloFeatureNodeGeometry::GetPortCount, context, count);
}

HRESULT MireloFeatureNode::GetPortPoint(IUnknown* context, LONG port, IPoint** point) {
  if (!ClearOutput(point)) return E_POINTER;
  return Forward(&IMireloFeatureNodeGeometry::GetPortPoint, context, port, point);
}

HRESULT MireloFeatureNode::QueryPortCoords(IUnknown* context, LONG port, double* x, double* y) {
  if (!ClearOutput(x) || !ClearOutput(y)) return E_POINTER;
  return Forward(&IMireloFeatureNodeGeometry::QueryPortCoords, context, port, x, y);
}

}  // namespace orvo
