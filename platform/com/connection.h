// Connection points: how an object hands out its outgoing interfaces to sinks.
// Declarations only; implementations live with the objects that fire events.
#pragma once

#include "com/unknown.h"

struct IConnectionPoint;
// Declared ahead because IConnectionPoint answers its container while the container hands out
// connection points, so neither definition can come first without a name for the other.
struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;  // the sink (counted: the receiver releases it)
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  static constexpr IID iid = "{B196B287-BAB4-101A-B69C-00AA00341D07}"_guid;
  // By the usual COM enumerator convention, S_OK means all `count` entries were filled and S_FALSE
  // that fewer were left; `fetched` tells how many entries hold a sink to release.
  virtual HRESULT Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** clone) = 0;
};

struct IConnectionPoint : IUnknown {
  static constexpr IID iid = "{B196B286-BAB4-101A-B69C-00AA00341D07}"_guid;
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // The cookie identifies this one connection and is what Unadvise takes to end it, so the caller
  // keeps it as long as the sink is connected.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr IID iid = "{B196B285-BAB4-101A-B69C-00AA00341D07}"_guid;
  virtual HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** clone) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid = "{B196B284-BAB4-101A-B69C-00AA00341D07}"_guid;
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // `riid` names the outgoing interface the sink implements, not one to query the container for.
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};
