/*
 * Implements the two COM enumerators of connection points: one over the sinks connected to a
 * point, one over the points of an owner. Both keep a cursor that Next and Skip advance, Reset
 * sets to zero and Clone copies, so a clone goes on from the same place. EnumConnections reads the
 * point's own records at each call and has to step over those flagged removed.
 */
#include "frame/connection_enumerators.h"

#include <new>

namespace orvo {

namespace {

// The new object arrives with its construction reference. The query adds the caller's reference,
// and Release then drops the first one, which destroys the object when the query failed.
template <class I, class T>
HRESULT HandOut(T* made, I** out) {
  if (!made) return E_OUTOFMEMORY;
  IUnknown* identity = made->NonDelegatingUnknown();
  const HRESULT hr = identity->QueryInterface(I::iid, reinterpret_cast<void**>(out));
  identity->Release();
  return hr;
}

}  // namespace

// The point is told of its enumerators as well as referenced, so it can know that cursors into its
// records exist.
EnumConnections::EnumConnections(ConnectionPoint* point, ULONG cursor)
    : point_(point), cursor_(cursor) {
  point_->EnumeratorMade();
  static_cast<IConnectionPoint*>(point_)->AddRef();
}

EnumConnections::~EnumConnections() {
  // The notice must come before Release, which may destroy the point.
  point_->EnumeratorGone();
  static_cast<IConnectionPoint*>(point_)->Release();
}

HRESULT EnumConnections::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IEnumConnections>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT EnumConnections::Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) {
  // The fetched count may be null only when at most one connection is asked for, since the result
  // code then says enough.
  if (!connections || (!fetched && count > 1)) return E_POINTER;
  if (fetched) *fetched = 0;
  const auto& records = point_->Records();
  const auto size = static_cast<ULONG>(records.Count());
  if (cursor_ >= size) return S_FALSE;
  ULONG delivered = 0;
  while (delivered < count && cursor_ < size) {
    const ConnectionPoint::SinkRecord& record = records[static_cast<int32_t>(cursor_++)];
    // Removed records use up cursor positions but not the count. With records A, removed, C, a
    // call for two delivers A and C and leaves the cursor at 3.
    if (record.removed || !record.sink) continue;
    // The reference belongs to the caller, who must release the sink.
    record.sink->AddRef();
    connections[delivered++] = CONNECTDATA{record.sink, record.cookie};
    if (fetched) *fetched = delivered;
  }
  return delivered == count ? S_OK : S_FALSE;
}

HRESULT EnumConnections::Skip(ULONG count) {
  const auto size = static_cast<ULONG>(point_->Records().Count());
  if (count == 0) return cursor_ >= size ? S_FALSE : S_OK;
  // The cursor stops on the count-th record that is not flagged removed.
  ULONG reached = 0;
  // The search starts behind the current record. With A, removed, C and the cursor on A, Skip(1)
  // stops on C. Writing cursor_ + 1 < size, not size - 1, keeps the test right for an empty list,
  // where the unsigned subtraction would wrap.
  while (cursor_ + 1 < size) {
    ++cursor_;
    if (!point_->Records()[static_cast<int32_t>(cursor_)].removed && ++reached == count) {
      return S_OK;
    }
  }
  cursor_ = size;
  return S_FALSE;
}

HRESULT EnumConnections::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT EnumConnections::Clone(IEnumConnections** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  return HandOut(new (std::nothrow) EnumConnections(point_, cursor_), clone);
}

EnumConnectionPoints::EnumConnectionPoints(IUnknown* owner,
                                           const HeapArray<IConnectionPoint*>& points, ULONG cursor)
    : owner_(owner), points_(points), cursor_(cursor) {
  // Holds the owner for the enumerator's life; no reference is taken here on the single points.
  if (owner_) owner_->AddRef();
}

EnumConnectionPoints::~EnumConnectionPoints() {
  if (owner_) owner_->Release();
}

HRESULT EnumConnectionPoints::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<IEnumConnectionPoints>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

HRESULT EnumConnectionPoints::Next(ULONG count, IConnectionPoint** points, ULONG* fetched) {
  if (!points || !fetched) return E_POINTER;
  // Clears the requested slots first, so those beyond the delivered points are null.
  for (ULONG i = 0; i < count; ++i)
    points[i] = nullptr;
  *fetched = 0;
  const auto size = static_cast<ULONG>(points_.Count());
  if (cursor_ >= size) return S_FALSE;
  while (*fetched < count && cursor_ < size) {
    IConnectionPoint* point = points_[static_cast<int32_t>(cursor_++)];
    point->AddRef();
    points[(*fetched)++] = point;
  }
  return *fetched == count ? S_OK : S_FALSE;
}

HRESULT EnumConnectionPoints::Skip(ULONG count) {
  cursor_ += count;
  // Landing exactly on the end already gives S_FALSE: with 3 points and the cursor at 1, Skip(2)
  // does so.
  return cursor_ >= static_cast<ULONG>(points_.Count()) ? S_FALSE : S_OK;
}

HRESULT EnumConnectionPoints::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT EnumConnectionPoints::Clone(IEnumConnectionPoints** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  // This new can throw, unlike the nothrow one in EnumConnections::Clone, so the exception is
  // turned into a code here.
  try {
    return HandOut(new EnumConnectionPoints(owner_, points_, cursor_), clone);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace orvo
