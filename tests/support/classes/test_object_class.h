// TestObjectClass: an object class for the tests of the class base, standing
// on SchematicObjectClass as the templates and element classes do. It answers
// ISchematicElementClass (get_Parent, get_ElementType, put_Name and Delete)
// and IClassHelper (the source class a test gives it), terminates as the
// element classes do, and runs its class query on its query data source, or
// through a test's own `execute`.
//
// TestAttribute: an attribute kind for the same tests, standing on
// SchematicAttribute; its parameter text is its only member. The composite
// kinds among them (formatted, function, query, script) also answer their
// kind's interface and ISchematicObjectModelUpdate, and log its calls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "attributes/schematic_attribute.h"
#include "framework/variant.h"
#include "classes/attribute_factory.h"
#include "classes/object_class_of.h"
#include "dataset/schematic_dataset.h"
#include "support/dataset/interface_stubs.h"

namespace orvo::testing {

class TestObjectClass final : public ObjectClassOf<TestObjectClass, ISchematicElementClass>,
                              public StubOf<TestObjectClass, ISchematicElementClassImpl>,
                              public Delegating<TestObjectClass, IClassHelper> {
 public:
  TestObjectClass(SchematicDataset* dataset, std::u16string_view name, LONG id);

  const OLECHAR* GetClassName() override { return u"TestObjectClass"; }

  // The parent, uncounted as the registries hold both.
  void SetParent(TestObjectClass* parent);
  void SetElementType(LONG type) { elementType_ = type; }
  // A kind the class refuses.
  void Refuse(const CLSID& kind) { refused_.push_back(kind); }

  // What the class query was run for: the subjects' names ("" for none).
  std::vector<std::u16string> runs;
  // Runs the query in place of the query data source, when set.
  std::function<HRESULT(ISchematicObject* subject, IUnknown** result)> execute;

  // SchematicObjectClass
  bool IsAttributeClassAllowed(IUID* kind) override;
  HRESULT ExecuteQuery(ISchematicObject* subject, IUnknown** result) override;

  // ISchematicObjectClass: the three the derived classes supply.
  HRESULT put_Name(BSTR name) override;
  HRESULT Delete(VARIANT_BOOL withChildren) override;
  HRESULT get_ReservedAttributeNames(VARIANT* names) override;

  // ISchematicElementClass
  HRESULT StoredElementOperation1(IUnknown*, IUnknown*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT StoredElementOperation2(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation3(LONG, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT StoredElementOperation4(IUnknown*, IUnknown*, IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_ElementType(LONG* elementType) override;
  HRESULT get_GeometryType(LONG*) override { return E_NOTIMPL; }
  HRESULT put_GeometryType(LONG) override { return E_NOTIMPL; }
  HRESULT get_ShapeField(IField**) override { return E_NOTIMPL; }
  HRESULT putref_ShapeField(IField*) override { return E_NOTIMPL; }
  HRESULT get_Parent(ISchematicElementClass** parent) override;
  HRESULT putref_Parent(ISchematicElementClass*) override { return E_NOTIMPL; }
  HRESULT get_SchematicDiagramClasses(IEnumSchematicDiagramClass**) override { return E_NOTIMPL; }
  HRESULT get_RelationManagerCLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT putref_RelationManagerCLSID(IUID*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedObjectClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedDataSourceID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_AssociatedDataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT putref_AssociatedDataSource(ISchematicDataSource*, LONG) override { return E_NOTIMPL; }

  // ISchematicElementClassImpl
  HRESULT Terminate() override;

  // IClassHelper: the source class the elements stand for, when a test gives one.
  ComPtr<IClass> associatedClass;
  HRESULT Reserved1(IClass** objectClass) override { return associatedClass.CopyTo(objectClass); }

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;

 private:
  TestObjectClass* parent_ = nullptr;
  LONG elementType_ = 1;
  std::vector<CLSID> refused_;
};

// Registers a new test class under `name` in the element-class registry.
TestObjectClass* AddObjectClass(SchematicDataset& dataset, std::u16string_view name);

// The calls the composite test attributes received, as "reload name" and
// "update name", in order.
std::vector<std::string>& AttributeLog();

class TestAttribute final : public SchematicAttribute,
                            public Delegating<TestAttribute, ISchematicObjectModelUpdate>,
                            public Delegating<TestAttribute, ISchematicAttributeFormatted>,
                            public Delegating<TestAttribute, ISchematicAttributeFunction>,
                            public Delegating<TestAttribute, ISchematicAttributeQuery>,
                            public Delegating<TestAttribute, ISchematicAttributeScript> {
 public:
  // An attribute of the kind at `kindIndex` of kAttributeKinds, with its
  // kind's default modes.
  explicit TestAttribute(int kindIndex);
  ~TestAttribute() override;

  // How many test attributes live.
  static int& Alive();

  const OLECHAR* GetClassName() override { return u"TestAttribute"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // SchematicAttribute: the parameter text, version 1, is the member itself.
  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttribute, as the base answers it (the kind interfaces extend it).
  HRESULT get_Name(BSTR* name) override { return SchematicAttribute::get_Name(name); }
  HRESULT put_Name(BSTR name) override { return SchematicAttribute::put_Name(name); }
  HRESULT get_TypeDisplayName(BSTR* name) override {
    return SchematicAttribute::get_TypeDisplayName(name);
  }
  HRESULT get_ClassUID(IUID** kind) override { return SchematicAttribute::get_ClassUID(kind); }
  HRESULT get_ObjectClass(ISchematicObjectClass** objectClass) override {
    return SchematicAttribute::get_ObjectClass(objectClass);
  }
  HRESULT Delete() override { return SchematicAttribute::Delete(); }
  HRESULT GetValue(IUnknown* object, VARIANT* value) override {
    return SchematicAttribute::GetValue(object, value);
  }

  // ISchematicAttributeManagement: the storage field the test gives, if any.
  HRESULT get_StorageField(IField** field) override {
    if (!storageField) return SchematicAttribute::get_StorageField(field);
    return storageField.CopyTo(field);
  }

  // ISchematicAttributeQuery: a test attribute of the query kind only tells its
  // kind; its operations are not doubled here (see AttributeKindDouble).
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter**) override { return E_NOTIMPL; }
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter*) override { return E_NOTIMPL; }
  HRESULT get_QueryText(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_QueryText(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataSource(ISchematicDataSource**) override { return E_NOTIMPL; }
  HRESULT putref_DataSource(ISchematicDataSource*) override { return E_NOTIMPL; }
  HRESULT get_UseAssociatedFeatureDataSource(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_UseAssociatedFeatureDataSource(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ResultFieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ResultFieldName(BSTR) override { return E_NOTIMPL; }

  // ISchematicAttributeFormatted, ISchematicAttributeFunction and
  // ISchematicAttributeScript: a test attribute of these kinds only tells its
  // kind (see AttributeKindDouble).
  HRESULT get_FormatString(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FormatString(BSTR) override { return E_NOTIMPL; }
  HRESULT get_AttributeNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_AttributeNames(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_ComponentName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ComponentName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_FunctionName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_FunctionName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ArgumentNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_ArgumentNames(VARIANT) override { return E_NOTIMPL; }
  HRESULT get_ScriptBody(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ScriptBody(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ParameterNames(VARIANT*) override { return E_NOTIMPL; }
  HRESULT put_ParameterNames(VARIANT) override { return E_NOTIMPL; }

  // ISchematicObjectModelUpdate, answered by the composite kinds only.
  HRESULT UpdateInitString() override;
  HRESULT ReloadInitString() override;

  // The kind's member; the text is written from it.
  std::u16string member;
  // The field the attribute's values are stored in (storage mode 1).
  ComPtr<IField> storageField;
  // What ReloadInitString answers once it has logged the call, when a failure.
  HRESULT reloadFailure = S_OK;
  // What the kind computes inside GetValue's frame, and how often it did.
  Variant computedValue;
  HRESULT computeAnswer = S_OK;
  int computeCalls = 0;

  using SchematicAttribute::EvaluateComponentAsText;
  using SchematicAttribute::NewStringStorageField;
  using SchematicAttribute::EvaluatePredefinedName;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;

 private:
  bool IsComposite() const;
  std::string LogName();

  int kindIndex_;
};

// The attribute factory with a TestAttribute constructor for every kind.
const AttributeFactory& TestAttributeKinds();

// TestAttributeKinds in place while it lives.
class ScopedTestAttributeKinds {
 public:
  ScopedTestAttributeKinds();

 private:
  testing::ScopedAttributeFactory scope_;
};

// A new UID object holding `kind`.
ComPtr<IUID> KindUid(const CLSID& kind);

}  // namespace orvo::testing
