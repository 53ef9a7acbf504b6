/*
 * The current factory is one raw pointer per thread, which a hold replaces while it lives and puts
 * back when it ends.
 */
#include "features/inner_feature_factory.h"

#include "com/class_table.h"
#include "host/geodatabase/row_record_interfaces.h"

namespace orvo {
namespace {

thread_local IClassFactory* heldFactory = nullptr;

}  // namespace

InnerFeatureFactoryHold::InnerFeatureFactoryHold() : outer_(heldFactory) {
  if (SUCCEEDED(CoGetClassObject(CLSID_PlainFeature, CLSCTX_INPROC_SERVER, nullptr,
                                 IClassFactory::iid, factory_.PutVoid())) &&
      factory_) {
    heldFactory = factory_.Get();
  }
}

InnerFeatureFactoryHold::~InnerFeatureFactoryHold() {
  // This is right only while holds end in the reverse order of their making.
  heldFactory = outer_;
}

IClassFactory* InnerFeatureFactoryHold::Current() {
  return heldFactory;
}

}  // namespace orvo
