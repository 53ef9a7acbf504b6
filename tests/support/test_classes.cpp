/*
 * Implements the test classes' interface lookup, aggregation and event delivery. Lookups try a
 * class's own interfaces first and fall back to the Unknown base. An event fired by the source
 * reaches each ITestEvents sink, which records it before carrying out any unadvise or throw it was
 * armed with.
 */
#include "support/test_classes.h"

#include "frame/class_factory.h"
#include "frame/fire_event.h"

namespace orvo::testing {

TestAggregate::TestAggregate() {
  // Aggregation under COM requires asking for IUnknown: it yields the inner object's
  // non-delegating unknown, whose reference the destructor releases.
  FactoryOf<TestWidget>()->CreateInstance(NonDelegatingUnknown(), IUnknown::iid,
                                          reinterpret_cast<void**>(&inner_));
}

TestAggregate::~TestAggregate() {
  if (inner_) inner_->Release();
}

HRESULT TestAggregate::InternalQueryInterface(REFIID riid, void** out) {
  if (riid == ITestWidget::iid || riid == ITestGadget::iid) {
    // The inner object's interfaces count their references on this outer object, so none is added
    // here.
    return inner_->QueryInterface(riid, out);
  }
  return Unknown::InternalQueryInterface(riid, out);
}

TestItem* TestItem::Behind(IUnknown* item) {
  return dynamic_cast<TestItem*>(item);
}

HRESULT TestItem::InternalQueryInterface(REFIID riid, void** out) {
  // Several bases derive from IMireloFeature, so a plain cast would be ambiguous; As picks one
  // fixed base.
  if (riid == IMireloFeature::iid) {
    *out = As<IMireloFeature>();
    NonDelegatingUnknown()->AddRef();
    return S_OK;
  }
  if (FindInterface<ISchematicQueryParameter, IMireloFeatureAssociation,
                    ISchematicAttribute, ISchematicBuilderRule, ISchematicDataSource,
                    ISchematicElementClass, ISchematicDiagramClass, ISchematicDiagramClassEntry,
                    ISchematicUserDispatch, IMireloDiagram, IMireloElement, IMireloFeatureClass,
                    IMireloLink, IMireloNodeOnLink, IMireloSubLink, IMireloFeatureLink,
                    IMireloFeatureNodeOnLink, IMireloFeatureSubLink>(this, riid, out)) {
    return S_OK;
  }
  return Unknown::InternalQueryInterface(riid, out);
}

TestEventSource::TestEventSource(IUnknown* outer) : ConnectionPointContainer(outer) {
  AddConnectionPoint(ITestOtherEvents::iid);
  AddConnectionPoint(ITestEvents::iid);
  AddConnectionPoint(ITestMoreEvents::iid);
}

void TestEventSource::FireChange(LONG value) {
  FireEvent<ITestEvents>(NonDelegatingUnknown(),
                         [value](ITestEvents* sink) { sink->OnChange(value); });
}

HRESULT TestSink::OnChange(LONG value) {
  last_ = value;
  if (calls_) calls_->push_back(id_);
  if (unadvisePoint_) {
    // The pointer is cleared before the call, so the sink unadvises once only.
    std::exchange(unadvisePoint_, nullptr)->Unadvise(unadviseCookie_);
  }
  // Clearing the flag first limits the throw to one event; the value and id are already recorded
  // by then.
  if (std::exchange(throw_, false)) throw std::runtime_error("sink failed");
  return S_OK;
}

HRESULT TestSink::InternalQueryInterface(REFIID riid, void** out) {
  if (FindInterface<ITestEvents>(this, riid, out)) return S_OK;
  return Unknown::InternalQueryInterface(riid, out);
}

}  // namespace orvo::testing
