// The parent-facing interface of every object that belongs to a parent: the
// data sources, class entries and user dispatches of a dataset, its diagram
// templates and element classes, a template's builder rules and a class's
// attributes.
//
// Every AddRef and Release of a child also counts on its parent; the parent
// takes and drops its own hold on the child through the parent-neutral
// operations below, so that parent and child never keep each other alive.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct ISchematicChildReference : IUnknown {
  static constexpr IID iid = "{78C9BA1B-AC47-46E7-BCB1-7B6AEEBBB427}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Keeps `parent` uncounted (null detaches); the references already held on
  // the child are not moved. S_OK.
  ORVO_SLOT(1) virtual HRESULT put_Parent(IUnknown* parent) = 0;
  // Releases one reference of the child without passing it on to the parent.
  ORVO_SLOT(2) virtual HRESULT ReleaseWithoutParent() = 0;
  // Takes one reference on the child without passing it on to the parent.
  ORVO_SLOT(3) virtual HRESULT AddRefWithoutParent() = 0;
  ORVO_SLOTS_END();
};
