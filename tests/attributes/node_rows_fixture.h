// NodeRowsTest: the library's kinds on real nodes whose class-query rows are
// the records of recording features, as a class without a query reads them.
#pragma once

#include <utility>
#include <vector>

#include "elements/element_kinds_fixture.h"
#include "library_kinds_fixture.h"

namespace orvo::testing {

class NodeRowsTest : public WithLibraryKinds<ElementKindsTest> {
 protected:
  void TearDown() override {
    features_.clear();
    WithLibraryKinds<ElementKindsTest>::TearDown();
  }
  // A recording feature whose record holds `values` at their columns.
  Held<RecordingFeature> FeatureWith(std::vector<std::pair<LONG, Variant>> values) {
    Held<RecordingFeature> feature = MakeRecordingFeature();
    for (auto& [column, value] : values) feature->At(column) = std::move(value);
    features_.push_back(feature);
    return feature;
  }
  // A node whose row is such a record.
  ComPtr<IMireloElement> NodeWith(std::u16string_view name,
                                  std::vector<std::pair<LONG, Variant>> values) {
    ComPtr<IMireloElement> node = Node(name);
    EXPECT_EQ(node.As<IMireloElementImpl>()->putref_Feature(FeatureWith(std::move(values)).Get()),
              S_OK);
    return node;
  }
  static Variant ValueFor(ISchematicAttribute* attribute, IUnknown* object,
                          HRESULT expected = S_OK) {
    Variant value;
    EXPECT_EQ(attribute->GetValue(object, value.Put()), expected);
    return value;
  }

  // The features made, kept until the fixture ends.
  std::vector<Held<RecordingFeature>> features_;
};

}  // namespace orvo::testing
