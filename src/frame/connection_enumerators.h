// The enumerators of connection points: over the sinks advised at one point
// (EnumConnections), and over the points of a container (EnumConnectionPoints).
#pragma once

#include "com/connection.h"
#include "frame/connection_point.h"
#include "frame/heap_array.h"
#include "frame/unknown.h"

namespace orvo {

// Walks the records of a point, passing over those flagged removed. While it
// lives, the point only flags the records of sinks that unadvise.
class EnumConnections final : public Unknown, public Delegating<EnumConnections, IEnumConnections> {
 public:
  explicit EnumConnections(ConnectionPoint* point, ULONG cursor = 0);
  ~EnumConnections() override;

  const OLECHAR* GetClassName() override { return u"EnumConnections"; }

  HRESULT Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumConnections** clone) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  ConnectionPoint* point_;  // counted
  ULONG cursor_;
};

// Walks a private copy of a container's points; the counted owner keeps them alive.
class EnumConnectionPoints final : public Unknown,
                                   public Delegating<EnumConnectionPoints, IEnumConnectionPoints> {
 public:
  // Raises std::bad_alloc when the copy cannot be had.
  EnumConnectionPoints(IUnknown* owner, const HeapArray<IConnectionPoint*>& points,
                       ULONG cursor = 0);
  ~EnumConnectionPoints() override;

  const OLECHAR* GetClassName() override { return u"ENUM_TYPE"; }

  HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumConnectionPoints** clone) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  IUnknown* owner_;                      // counted, may be null
  HeapArray<IConnectionPoint*> points_;  // not counted
  ULONG cursor_;
};

}  // namespace orvo
