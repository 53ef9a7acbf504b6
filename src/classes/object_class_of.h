// ObjectClassOf<Impl, IPublic>: a class standing on SchematicObjectClass whose
// public interface IPublic (ISchematicDiagramClass, ISchematicElementClass)
// begins with the sixteen operations of ISchematicObjectClass.
//
// It answers ISchematicObjectClass with IPublic and hands thirteen of the
// sixteen to the base; put_Name, Delete and get_ReservedAttributeNames, and
// IPublic's own operations, are Impl's:
//
//   class SchematicElementClass final
//       : public ObjectClassOf<SchematicElementClass, ISchematicElementClass>, ... {
//     HRESULT put_Name(BSTR name) override;
//     ...
//   };
#pragma once

#include "classes/schematic_object_class.h"

namespace orvo {

template <class Impl, class IPublic>
class ObjectClassOf : public SchematicObjectClass, public Delegating<Impl, IPublic> {
  static_assert(std::is_base_of_v<ISchematicObjectClass, IPublic>,
                "the public interface begins with ISchematicObjectClass");

 public:
  // The interface the deleted tests of the class's own operations report.
  static constexpr IID kPublicInterface = IPublic::iid;

  ISchematicObjectClass* AsObjectClass() override { return static_cast<IPublic*>(this); }

  HRESULT get_Name(BSTR* name) override { return SchematicObjectClass::get_Name(name); }
  HRESULT get_SchematicDataset(ISchematicDataset** dataset) override {
    return SchematicObjectClass::get_SchematicDataset(dataset);
  }
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter** parameters) override {
    return SchematicObjectClass::get_QueryParameters(parameters);
  }
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter* parameters) override {
    return SchematicObjectClass::putref_QueryParameters(parameters);
  }
  HRESULT get_QuerySQLRequest(BSTR* text) override {
    return SchematicObjectClass::get_QuerySQLRequest(text);
  }
  HRESULT put_QuerySQLRequest(BSTR text) override {
    return SchematicObjectClass::put_QuerySQLRequest(text);
  }
  HRESULT get_QueryFieldIds(VARIANT* fieldIds) override {
    return SchematicObjectClass::get_QueryFieldIds(fieldIds);
  }
  HRESULT put_QueryFieldIds(VARIANT fieldIds) override {
    return SchematicObjectClass::put_QueryFieldIds(fieldIds);
  }
  HRESULT get_QueryDataSource(ISchematicDataSource** dataSource) override {
    return SchematicObjectClass::get_QueryDataSource(dataSource);
  }
  HRESULT putref_QueryDataSource(ISchematicDataSource* dataSource) override {
    return SchematicObjectClass::putref_QueryDataSource(dataSource);
  }
  HRESULT CreateSchematicAttribute(BSTR name, IUID* kind,
                                   ISchematicAttribute** attribute) override {
    return SchematicObjectClass::CreateSchematicAttribute(name, kind, attribute);
  }
  HRESULT put_QueryEvaluationMode(LONG mode) override {
    return SchematicObjectClass::put_QueryEvaluationMode(mode);
  }
  HRESULT get_QueryEvaluationMode(LONG* mode) override {
    return SchematicObjectClass::get_QueryEvaluationMode(mode);
  }

 protected:
  using SchematicObjectClass::SchematicObjectClass;

  HRESULT InternalQueryInterface(REFIID riid, void** out) override {
    if (FindInterface<IPublic>(this, riid, out)) return S_OK;
    return SchematicObjectClass::InternalQueryInterface(riid, out);
  }
};

}  // namespace orvo
