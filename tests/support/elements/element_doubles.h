// Doubles the tests of the element kinds stand on:
// - ValueAttribute: an attribute of the attribute base whose value is set by
//   the test (or a failure), that can answer as an associated-field attribute
//   with a value of its own for a row, and that counts the dropping of its
//   cached value;
// - AttributeList: an enumeration of attributes, as element classes hand out;
// - RecordingFeature: an element's feature whose record has the columns of a
//   node's element table and one attribute field, which keeps what is put and
//   journals each put as "<index>=<type> <text>", each store as "store".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "attributes/schematic_attribute.h"
#include "com/com_object.h"
#include "framework/variant.h"
#include "support/classes/object_stubs.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

// A double held by its identity and reached as its own class (its interfaces
// each have an IUnknown part, so a ComPtr of the class would be ambiguous).
template <class T>
class Held {
 public:
  Held() = default;
  // Takes the construction reference of `made`.
  explicit Held(T* made) : made_(made) { identity_.Attach(made->NonDelegatingUnknown()); }
  T* operator->() const { return made_; }
  T* Get() const { return made_; }
  explicit operator bool() const { return made_ != nullptr; }
  void Reset() {
    made_ = nullptr;
    identity_ = nullptr;
  }

 private:
  ComPtr<IUnknown> identity_;
  T* made_ = nullptr;
};

class ValueAttribute final : public SchematicAttribute,
                             public Delegating<ValueAttribute, ISchematicAttributeAssociatedFieldImpl> {
 public:
  ValueAttribute(std::u16string_view name, Variant value, LONG storageMode = 0);

  const OLECHAR* GetClassName() override { return u"ValueAttribute"; }
  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool) override { return S_OK; }
  HRESULT ReadInitString(SHORT) override { return S_OK; }

  HRESULT GetValue(IUnknown* object, VARIANT* value) override;
  HRESULT ClearStoredValue(IUnknown* object) override;
  HRESULT GetRowValue(IRowBuffer* row, IUnknown* object, VARIANT* value) override;
  HRESULT get_Field(IField**) override { return E_NOTIMPL; }
  HRESULT putref_Field(IField*) override { return E_NOTIMPL; }

  Variant value;
  HRESULT result = S_OK;          // what GetValue answers
  bool associated = false;        // answers ISchematicAttributeAssociatedFieldImpl
  Variant rowValue;               // what GetRowValue gives
  int cleared = 0;                // ClearStoredValue calls

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
};

Held<ValueAttribute> MakeValueAttribute(std::u16string_view name, Variant value,
                                          LONG storageMode = 0);

// A new enumeration of the attributes, in order.
ComPtr<IEnumSchematicAttribute> AttributeList(std::vector<Held<ValueAttribute>> attributes);

class RecordingFeature : public Unknown,
                         public StubOf<RecordingFeature, IMireloFeature>,
                         public StubOf<RecordingFeature, IMireloFeatureImpl> {
 public:
  // The name of the attribute field after the node columns.
  static constexpr const char16_t* kAttributeField = u"LENGTH";

  RecordingFeature();

  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_Value(LONG index, VARIANT* value) override;
  // As a persistent row: journaled as "row <index>=<type> <text>".
  HRESULT put_Value(LONG index, VARIANT value) override;
  HRESULT Store() override;
  HRESULT get_ShapeCopy(IGeometry** shape) override;
  HRESULT get_IsDisplayed(VARIANT_BOOL* displayed) override;
  HRESULT put_IsDisplayed(VARIANT_BOOL displayed) override;
  HRESULT put_UpdateStatus(LONG status) override;
  HRESULT get_Element(IMireloElementImpl** element) override;
  HRESULT PutRowValue(LONG index, VARIANT value) override;
  HRESULT PutRowShape(IGeometry* shape, VARIANT_BOOL store) override;

  // The record's value at a column, as set up or put.
  Variant& At(LONG index) { return row_.at(static_cast<size_t>(index)).second; }

  std::vector<std::string> journal;
  VARIANT_BOOL displayed = VARIANT_TRUE;
  LONG updateStatus = 0;
  ComPtr<IGeometry> shape;  // the stored shape a load reads, and what PutRowShape gets
  ComPtr<IMireloElementImpl> element;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  std::vector<std::pair<std::u16string, Variant>> row_;
};

Held<RecordingFeature> MakeRecordingFeature();

// The text a journal writes for a value: its type and its text.
std::string ValueText(const VARIANT& value);

}  // namespace orvo::testing
