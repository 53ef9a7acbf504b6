// The fixture of the object classes' tests: a dataset on a storage double, as
// the dataset's tests have it, loaded and in design mode, with the library's
// classes in the class table and a test attribute kind for every kind.
#pragma once

#include <optional>

#include "dataset/dataset_fixture.h"
#include "module/library_module.h"
#include "support/classes/schematic_object_doubles.h"
#include "support/classes/test_object_class.h"

namespace orvo::testing {

class ObjectClassTest : public DatasetTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(AttachLibraryModule(), S_OK);
    kinds_.emplace();
    AttributeLog().clear();
    DatasetTest::SetUp();
    ASSERT_EQ(Attach(), S_OK);
    ASSERT_EQ(dataset_->EnsureLoaded(), S_OK);
    // In design mode a change only marks the dataset: the marks are counted.
    ASSERT_EQ(Dataset()->put_DesignMode(VARIANT_TRUE), S_OK);
  }
  void TearDown() override {
    DatasetTest::TearDown();
    EXPECT_EQ(TestAttribute::Alive(), 0);
    kinds_.reset();
    DetachLibraryModule();
  }

  TestObjectClass* NewClass(std::u16string_view name, TestObjectClass* parent = nullptr) {
    TestObjectClass* made = AddObjectClass(*dataset_, name);
    if (made && parent) made->SetParent(parent);
    return made;
  }
  // A data source of the dataset's registry.
  TestDataSource* NewDataSource(std::u16string_view name) {
    return Add<TestDataSource>(Registry::kDataSources, name);
  }

  using DatasetTest::As;  // the dataset's interfaces
  template <class I>
  static ComPtr<I> As(TestObjectClass* objectClass) {
    ComPtr<I> result;
    objectClass->NonDelegatingUnknown()->QueryInterface(I::iid, result.PutVoid());
    return result;
  }
  template <class I>
  static ComPtr<I> As(IUnknown* object) {
    ComPtr<I> result;
    if (object) object->QueryInterface(I::iid, result.PutVoid());
    return result;
  }
  static ComPtr<ISchematicObjectClass> Public(TestObjectClass* objectClass) {
    return As<ISchematicObjectClass>(objectClass);
  }

  // Whether the dataset was marked modified since the last call.
  bool TakeModified() {
    VARIANT_BOOL modified = VARIANT_FALSE;
    Dataset()->get_SchemaModified(&modified);
    Dataset()->put_SchemaModified(VARIANT_FALSE);
    return modified == VARIANT_TRUE;
  }

  ComPtr<ISchematicAttribute> CreateAttribute(TestObjectClass* objectClass,
                                              std::u16string_view name,
                                              const CLSID& kind = CLSID_SchematicAttributeField,
                                              HRESULT expected = S_OK) {
    ComPtr<ISchematicAttribute> made;
    BString text(name);
    EXPECT_EQ(
        Public(objectClass)->CreateSchematicAttribute(text.Get(), KindUid(kind).Get(), made.Put()),
        expected)
        << com::Utf16ToUtf8(name);
    return made;
  }

 private:
  std::optional<ScopedTestAttributeKinds> kinds_;
};

inline std::u16string NameOf(ISchematicAttribute* attribute) {
  BString name;
  attribute->get_Name(name.Put());
  return std::u16string(name.View());
}

}  // namespace orvo::testing
