// Recording doubles of the attribute kinds an import makes and reads: the
// constant, field, associated-field and property kinds, the query kind for its
// data source, and the static, dynamic, formatted and function kinds that the
// upgrade of older definitions reads and makes.
//
// While an AttributeKindDoubles scope lives, the classes make those nine kinds
// as AttributeKindDouble (the others as TestAttribute) through the attribute
// factory. Every double stands on SchematicAttribute, answers its kind's
// interface and writes each setter it receives, in order and across all the
// doubles, into the scope's journal as "<attribute>.<operation>(<argument>)";
// the creation is written as "<attribute>.Init(<kind>)", the older parameter
// text as "<attribute>.put_InitString(<text as translated>)" and a deletion as
// "<attribute>.Delete()". A test makes any of these fail by operation
// ("put_FieldNames") or for one attribute only ("Roads.put_FieldNames"); a
// failing setter changes nothing. KeepOnDelete makes an attribute's Delete
// answer S_OK while it stays in its class's array, undeleted.
//
//   AttributeKindDoubles kinds;
//   kinds.Fail("TYPE.put_FieldNames", E_FAIL);
//   ... an import adds attributes to an element class ...
//   EXPECT_EQ(kinds.Journal(), (Calls{"RootFlag.Init(constant)",
//                                     "RootFlag.put_StorageMode(0)", ...}));
//
// Arguments: a VARIANT as its type and its text ("I2 -1", "BSTR x", "[a, b]" for
// an array of texts), a field or a data source as its name, "null" for none.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "attributes/schematic_attribute.h"
#include "classes/attribute_factory.h"
#include "framework/variant.h"
#include "interfaces/object_classes.h"
#include "support/components/double_scope.h"

namespace orvo::testing {

struct AttributeKindScript {
  std::map<std::string, HRESULT> failures;
  std::set<std::string> keptOnDelete;
  std::vector<std::string> journal;
};

class AttributeKindDoubles : public components_test::DoubleScope<AttributeKindScript> {
 public:
  AttributeKindDoubles();

  // The factory the scope puts in place.
  static const AttributeFactory& Factory();

  void Fail(const std::string& operation, HRESULT failure) { Get().failures[operation] = failure; }
  void Succeed(const std::string& operation) { Get().failures.erase(operation); }
  void KeepOnDelete(const std::string& attribute) { Get().keptOnDelete.insert(attribute); }
  const std::vector<std::string>& Journal() const { return Get().journal; }
  void ClearJournal() { Get().journal.clear(); }

 private:
  ScopedAttributeFactory factory_;
};

// A fixture with the doubles in place from its set-up to its tear-down.
template <class Fixture>
class WithAttributeKindDoubles : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    doubles_.emplace();
  }
  void TearDown() override {
    doubles_.reset();
    Fixture::TearDown();
  }
  AttributeKindDoubles& Doubles() { return *doubles_; }

 private:
  std::optional<AttributeKindDoubles> doubles_;
};

class AttributeKindDouble final
    : public SchematicAttribute,
      public Delegating<AttributeKindDouble, ISchematicAttributeConstant>,
      public Delegating<AttributeKindDouble, ISchematicAttributeField>,
      public Delegating<AttributeKindDouble, ISchematicAttributeProperty>,
      public Delegating<AttributeKindDouble, ISchematicAttributeAssociatedField>,
      public Delegating<AttributeKindDouble, ISchematicAttributeAssociatedFieldImpl>,
      public Delegating<AttributeKindDouble, ISchematicAttributeQuery>,
      public Delegating<AttributeKindDouble, ISchematicAttributeStatic>,
      public Delegating<AttributeKindDouble, ISchematicAttributeStaticImpl>,
      public Delegating<AttributeKindDouble, ISchematicAttributeDynamic>,
      public Delegating<AttributeKindDouble, ISchematicAttributeFormatted>,
      public Delegating<AttributeKindDouble, ISchematicAttributeFunction>,
      public Delegating<AttributeKindDouble, ISchematicObjectModelUpdate> {
 public:
  // A double of the kind at `kindIndex` of kAttributeKinds (one of the nine),
  // with its kind's default modes.
  explicit AttributeKindDouble(int kindIndex);

  // Whether the scope's doubles stand for that kind.
  static bool IsDoubled(const CLSID& kind);
  // "constant", "field", ... as the journal names the kinds.
  static std::string KindName(int kindIndex);

  const OLECHAR* GetClassName() override { return u"AttributeKindDouble"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // The kind's parameters describe themselves in its text, version 1, which
  // marks the schema modified when it changes; the text is not read back.
  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttribute, as the base answers it.
  HRESULT get_Name(BSTR* name) override { return SchematicAttribute::get_Name(name); }
  HRESULT put_Name(BSTR name) override { return SchematicAttribute::put_Name(name); }
  HRESULT get_TypeDisplayName(BSTR* name) override {
    return SchematicAttribute::get_TypeDisplayName(name);
  }
  HRESULT get_ClassUID(IUID** kind) override { return SchematicAttribute::get_ClassUID(kind); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return SchematicAttribute::get_ObjectClass(objectClass);
  }
  HRESULT Delete() override;
  HRESULT GetValue(IUnknown* object, VARIANT* value) override {
    return SchematicAttribute::GetValue(object, value);
  }

  // ISchematicAttributeV9xImpl: the text is translated as the base does.
  HRESULT put_InitString(BSTR text) override;

  // ISchematicAttributeManagement: the two mode setters are recorded.
  HRESULT put_StorageMode(LONG mode) override;
  HRESULT put_EvaluationMode(LONG mode) override;

  // ISchematicAttributeConstant
  HRESULT get_ConstantValue(VARIANT* value) override;
  HRESULT put_ConstantValue(VARIANT value) override;
  // ISchematicAttributeField
  HRESULT get_FieldNames(VARIANT* names) override;
  HRESULT put_FieldNames(VARIANT names) override;
  // ISchematicAttributeProperty
  HRESULT get_PropertySetFieldName(BSTR* name) override;
  HRESULT put_PropertySetFieldName(BSTR name) override;
  HRESULT get_PropertyName(BSTR* name) override;
  HRESULT put_PropertyName(BSTR name) override;
  // ISchematicAttributeAssociatedField, ISchematicAttributeStatic and
  // ISchematicAttributeDynamic
  HRESULT get_FieldName(BSTR* name) override;
  HRESULT put_FieldName(BSTR name) override;
  // ISchematicAttributeStatic and ISchematicAttributeDynamic
  HRESULT get_UseDomainDescription(VARIANT_BOOL* use) override;
  HRESULT put_UseDomainDescription(VARIANT_BOOL use) override;
  // ISchematicAttributeStaticImpl
  HRESULT put_PieceCount(LONG count) override;
  HRESULT put_PieceIndex(LONG index) override;
  // ISchematicAttributeFormatted
  HRESULT get_FormatString(BSTR* format) override;
  HRESULT put_FormatString(BSTR format) override;
  HRESULT get_AttributeNames(VARIANT* names) override;
  HRESULT put_AttributeNames(VARIANT names) override;
  // ISchematicAttributeFunction
  HRESULT get_ComponentName(BSTR* name) override;
  HRESULT put_ComponentName(BSTR name) override;
  HRESULT get_FunctionName(BSTR* name) override;
  HRESULT put_FunctionName(BSTR name) override;
  HRESULT get_ArgumentNames(VARIANT* names) override;
  HRESULT put_ArgumentNames(VARIANT names) override;
  // ISchematicAttributeAssociatedFieldImpl: the field taken is kept as it is.
  HRESULT GetRowValue(IRowBuffer*, IUnknown*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_Field(IField** field) override;
  HRESULT putref_Field(IField* field) override;
  // ISchematicAttributeQuery: the data source, held uncounted as the query kind
  // holds it, and the query text; its parameters are not doubled.
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter**) override { return E_NOTIMPL; }
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter*) override { return E_NOTIMPL; }
  HRESULT get_QueryText(BSTR* text) override;
  HRESULT put_QueryText(BSTR text) override;
  HRESULT get_DataSource(ISchematicDataSource** dataSource) override;
  HRESULT putref_DataSource(ISchematicDataSource* dataSource) override;
  HRESULT get_UseAssociatedFeatureDataSource(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_UseAssociatedFeatureDataSource(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ResultFieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ResultFieldName(BSTR) override { return E_NOTIMPL; }
  // ISchematicObjectModelUpdate, which the query kind answers as a composite.
  HRESULT UpdateInitString() override;
  HRESULT ReloadInitString() override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  // Writes the call into the journal and answers the failure the script holds
  // for it, else S_OK.
  HRESULT Told(const char* operation, const std::string& argument);
  std::string NameText();

  int kindIndex_;
  std::shared_ptr<AttributeKindScript> script_;
  Variant constant_;
  std::vector<std::u16string> fieldNames_;
  std::u16string propertySetFieldName_;
  std::u16string propertyName_;
  std::u16string fieldName_;
  ComPtr<IField> field_;
  std::u16string queryText_;
  ISchematicDataSource* dataSource_ = nullptr;
  VARIANT_BOOL useDomainDescription_ = VARIANT_FALSE;
  LONG pieceCount_ = -1;
  LONG pieceIndex_ = -1;
  std::u16string formatString_;
  std::vector<std::u16string> attributeNames_;
  std::u16string componentName_;
  std::u16string functionName_;
  std::vector<std::u16string> argumentNames_;
};

}  // namespace orvo::testing
