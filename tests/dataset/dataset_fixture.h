// The fixture of the dataset's tests: a SchematicDataset made as its class
// factory makes it, a storage double to attach, the schema steps double, and
// recording doubles of the ErrorReporter and the ListenerTracker.
#pragma once

#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "dataset/schematic_dataset.h"
#include "frame/module_lock.h"
#include "framework/bstring.h"
#include "support/components/recording_error_reporter.h"
#include "support/components/recording_listener_tracker.h"
#include "support/dataset/schema_steps_double.h"
#include "support/dataset/storage_double.h"
#include "support/dataset/test_children.h"

namespace orvo::testing {

class DatasetTest : public ::testing::Test {
 protected:
  using Registry = SchematicDataset::Registry;

  void SetUp() override {
    ChildLog::Current() = ChildLog();
    storage_ = StorageDouble::Make();
    NewDataset();
  }
  // A new dataset in place of the one before, which is let go.
  void NewDataset() {
    dataset_ = new SchematicDataset();
    handle_.Attach(dataset_->AsParent());  // the construction reference
  }
  void TearDown() override {
    handle_ = nullptr;
    EXPECT_EQ(ChildLog::Current().alive, 0);
    EXPECT_EQ(ModuleLockCount(), 0);
  }

  ISchematicDataset* Dataset() { return handle_.Get(); }
  template <class I>
  ComPtr<I> As() {
    return handle_.As<I>();
  }
  HRESULT Attach() { return As<ISchematicDatasetImpl>()->putref_DBDataset(storage_.Get()); }
  // Lets go of the test's reference on the dataset.
  void ReleaseDataset() { handle_ = nullptr; }

  template <class Child>
  Child* Add(Registry registry, std::u16string_view name, LONG id = -2) {
    return AddChild<Child>(*dataset_, registry, name, id);
  }

  static ULONG RefsOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
  }
  std::vector<std::string>& Events() { return ChildLog::Current().events; }

  ScopedRecordingErrorReporter reporter_;
  ScopedRecordingListenerTracker tracker_;
  SchemaStepsDouble steps_;
  SchematicDataset* dataset_ = nullptr;  // the object behind handle_
  ComPtr<ISchematicDataset> handle_;
  ComPtr<StorageDouble> storage_;
};

// A BSTR for the length of a statement.
inline BString Text(const char16_t* text) {
  return BString(text);
}

}  // namespace orvo::testing
