// ReductionRule: the outside component that a diagram tells when it has loaded
// and that a reduction tells which element took the place of one it removed.
// A diagram makes a new one by class identifier for each load and each
// reduction; its absence is no error at load.
//
// The component of this platform answers both interfaces with S_OK and does
// nothing else: a host puts a rule of its own in place by registering another
// class object under the identifier.
#pragma once

#include "com/guid.h"
#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IMireloDiagram;
struct IMireloFeature;

inline constexpr CLSID CLSID_ReductionRule = "{1AB13C9A-42DB-4AB7-9F07-DED8D72DC26F}"_guid;

// What a diagram tells the rule at the end of its load.
struct IReductionRule : IUnknown {
  static constexpr IID iid = "{40225C22-A4AB-4899-A4F5-9E5A15875B5A}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnDiagramLoaded(IMireloDiagram* diagram, LONG loadMode) = 0;
  ORVO_SLOTS_END();
};

// What a reduction tells the rule: `removed` goes, and `surviving` takes its
// place in the diagram.
struct IReductionRuleReduction : IUnknown {
  static constexpr IID iid = "{80819812-DB94-4235-B6F2-85A54CF86D17}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1)
  virtual HRESULT OnElementReplaced(IMireloFeature* removed, IMireloFeature* surviving) = 0;
  ORVO_SLOTS_END();
};
