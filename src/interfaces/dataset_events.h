// The events of a schematic dataset.
//
// A dataset reports what happens to its schema and its open diagrams through
// three outgoing interfaces, one connection point each. The library does not
// call the sinks itself: it calls the operation at the same place of the
// matching trigger interface of the dataset, which serves every advised sink
// and then passes the call to the dataset's outside ListenerTracker, whose
// answer is the trigger's. Each event interface has the operations of its
// trigger, in the same order and with the same arguments.
//
// Operations that the library does not fire keep their places, so that the
// interfaces keep their layout; they carry 64-bit values.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IMireloDiagram;
struct ISchematicDataset;

// ---------------------------------------------------------------------------
// Dataset events

struct ISchematicDatasetEventsTrigger : IUnknown {
  static constexpr IID iid = "{595198AB-428B-49F8-87FF-63AC8DB227A2}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // A diagram was opened, was reloaded, is about to be reloaded.
  ORVO_SLOT(1) virtual HRESULT FireDiagramOpened(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(2) virtual HRESULT FireDiagramReloaded(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(3) virtual HRESULT FireBeforeDiagramReload(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(4) virtual HRESULT FireDatasetEvent4(LONGLONG value) = 0;
  // A schema change inside a design session.
  ORVO_SLOT(5) virtual HRESULT FireSchemaModified(ISchematicDataset* dataset) = 0;
  // A listener was given to a diagram, or taken from it. The removal reaches
  // the listener tracker alone, never the sinks.
  ORVO_SLOT(6) virtual HRESULT FireListenerRegistered(IUnknown* listener) = 0;
  ORVO_SLOT(7) virtual HRESULT FireListenerUnregistered(IUnknown* listener) = 0;
  // A diagram's notification, with the arguments the diagram received.
  ORVO_SLOT(8)
  virtual HRESULT FireDiagramNotification(IUnknown* first, LONG value, IUnknown* second) = 0;
  ORVO_SLOT(9) virtual HRESULT FireDatasetEvent9(LONGLONG value) = 0;
  ORVO_SLOT(10) virtual HRESULT FireDatasetEvent10(LONGLONG value) = 0;
  ORVO_SLOT(11)
  virtual HRESULT FireDatasetEvent11(LONGLONG value1, LONGLONG value2, LONGLONG value3) = 0;
  ORVO_SLOT(12)
  virtual HRESULT FireDatasetEvent12(LONGLONG value1, LONGLONG value2, LONGLONG value3,
                                     LONGLONG value4) = 0;
  ORVO_SLOT(13)
  virtual HRESULT FireDatasetEvent13(LONGLONG value1, LONGLONG value2, LONGLONG value3,
                                     VARIANT_BOOL flag, LONGLONG value4, LONG value5) = 0;
  // A diagram's edit session ended: the flag it was given, and its edit context.
  ORVO_SLOT(14) virtual HRESULT FireEditStopped(LONGLONG flag, IUnknown* editContext) = 0;
  ORVO_SLOT(15)
  virtual HRESULT FireDatasetEvent15(LONGLONG value1, LONGLONG value2, LONGLONG value3,
                                     double value4) = 0;
  // An element is about to be removed; a sink that sets `allow` to
  // VARIANT_FALSE keeps it. Each sink sees what the one before it set.
  ORVO_SLOT(16) virtual HRESULT FireBeforeRemoveElement(IUnknown* element, VARIANT_BOOL* allow) = 0;
  // A node is about to be reduced; a sink may keep it, or name the link to go with it.
  ORVO_SLOT(17)
  virtual HRESULT FireBeforeReduce(IUnknown* element, VARIANT_BOOL* allow, IUnknown** link) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDatasetEvents : IUnknown {
  static constexpr IID iid = "{0EDBC4AD-047F-4B31-A1DF-AB46CE35B346}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnDiagramOpened(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(2) virtual HRESULT OnDiagramReloaded(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(3) virtual HRESULT OnBeforeDiagramReload(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(4) virtual HRESULT OnDatasetEvent4(LONGLONG value) = 0;
  ORVO_SLOT(5) virtual HRESULT OnSchemaModified(ISchematicDataset* dataset) = 0;
  ORVO_SLOT(6) virtual HRESULT OnListenerRegistered(IUnknown* listener) = 0;
  ORVO_SLOT(7) virtual HRESULT OnListenerUnregistered(IUnknown* listener) = 0;
  ORVO_SLOT(8)
  virtual HRESULT OnDiagramNotification(IUnknown* first, LONG value, IUnknown* second) = 0;
  ORVO_SLOT(9) virtual HRESULT OnDatasetEvent9(LONGLONG value) = 0;
  ORVO_SLOT(10) virtual HRESULT OnDatasetEvent10(LONGLONG value) = 0;
  ORVO_SLOT(11)
  virtual HRESULT OnDatasetEvent11(LONGLONG value1, LONGLONG value2, LONGLONG value3) = 0;
  ORVO_SLOT(12)
  virtual HRESULT OnDatasetEvent12(LONGLONG value1, LONGLONG value2, LONGLONG value3,
                                   LONGLONG value4) = 0;
  ORVO_SLOT(13)
  virtual HRESULT OnDatasetEvent13(LONGLONG value1, LONGLONG value2, LONGLONG value3,
                                   VARIANT_BOOL flag, LONGLONG value4, LONG value5) = 0;
  ORVO_SLOT(14) virtual HRESULT OnEditStopped(LONGLONG flag, IUnknown* editContext) = 0;
  ORVO_SLOT(15)
  virtual HRESULT OnDatasetEvent15(LONGLONG value1, LONGLONG value2, LONGLONG value3,
                                   double value4) = 0;
  ORVO_SLOT(16) virtual HRESULT OnBeforeRemoveElement(IUnknown* element, VARIANT_BOOL* allow) = 0;
  ORVO_SLOT(17)
  virtual HRESULT OnBeforeReduce(IUnknown* element, VARIANT_BOOL* allow, IUnknown** link) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Internal events, for the library's own listeners

struct ISchematicDatasetInternalEventsTrigger : IUnknown {
  static constexpr IID iid = "{27360F72-3653-481E-97E5-D166C118DE48}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT FireDiagramOpened(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(2) virtual HRESULT FireDiagramReloaded(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(3) virtual HRESULT FireBeforeDiagramReload(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(4) virtual HRESULT FireListenerRegistered(IUnknown* listener) = 0;
  ORVO_SLOT(5) virtual HRESULT FireListenerUnregistered(IUnknown* listener) = 0;
  ORVO_SLOT(6)
  virtual HRESULT FireDiagramNotification(IUnknown* first, LONG value, IUnknown* second) = 0;
  // A diagram was saved: its edit context, or null.
  ORVO_SLOT(7) virtual HRESULT FireDiagramSaved(IUnknown* editContext) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicDatasetInternalEvents : IUnknown {
  static constexpr IID iid = "{568928BF-D891-435D-85D1-5B01FD6173FB}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnDiagramOpened(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(2) virtual HRESULT OnDiagramReloaded(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(3) virtual HRESULT OnBeforeDiagramReload(IMireloDiagram* diagram) = 0;
  ORVO_SLOT(4) virtual HRESULT OnListenerRegistered(IUnknown* listener) = 0;
  ORVO_SLOT(5) virtual HRESULT OnListenerUnregistered(IUnknown* listener) = 0;
  ORVO_SLOT(6)
  virtual HRESULT OnDiagramNotification(IUnknown* first, LONG value, IUnknown* second) = 0;
  ORVO_SLOT(7) virtual HRESULT OnDiagramSaved(IUnknown* editContext) = 0;
  ORVO_SLOTS_END();
};

// ---------------------------------------------------------------------------
// Algorithm events

struct ISchematicAlgorithmEventsTrigger : IUnknown {
  static constexpr IID iid = "{217B5272-7425-4E11-B3C5-B312D4FC7C08}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT FireAlgorithmEvent1(LONGLONG value1, LONGLONG value2) = 0;
  ORVO_SLOT(2)
  virtual HRESULT FireAlgorithmEvent2(LONGLONG value1, LONGLONG value2, LONGLONG value3) = 0;
  ORVO_SLOTS_END();
};

struct ISchematicAlgorithmEvents : IUnknown {
  static constexpr IID iid = "{897B9DA5-1F30-44FE-A86D-F9AC20EECBF0}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  ORVO_SLOT(1) virtual HRESULT OnAlgorithmEvent1(LONGLONG value1, LONGLONG value2) = 0;
  ORVO_SLOT(2)
  virtual HRESULT OnAlgorithmEvent2(LONGLONG value1, LONGLONG value2, LONGLONG value3) = 0;
  ORVO_SLOTS_END();
};
