// SchematicAttributeQuery: the value of the result field of the first row of
// a query run on a data source of the dataset.
//
// The query text's "?" marks take, in order, the texts of the parameters (the
// components; the entry flag 1 quotes the text). The marks are filled by the
// class query's one function (classes/query_text.h): a quoted text goes in
// between single quotes with its quotes doubled, a bare one only when it is
// empty, a number, a list of numbers or a plain name; any other refuses the
// query before the data source is asked.
//
// Parameter text: data-source word, "::", query text, "#", parameter list,
// "#", result field. The word is "AssociatedFeatureDS" when the data source
// is the object's own source's, else the data source's name. The word and the
// query text are written with a backslash before every "::" and every "#",
// the parameter list as the class query's (a backslash before every "," and
// ":" of a name) with a backslash before every "#", the result field with one
// before every "#".
//
// The data source is held uncounted, as the dataset's registry owns it; it
// must be one of that registry, and the dataset tells the attribute when it
// leaves (ISchematicDatasetChildRelease). Its name stays in the parameter
// text, which a later reading resolves again.
#pragma once

#include "attributes/attribute_kind.h"
#include "attributes/composite_attribute.h"
#include "interfaces/dataset.h"

namespace orvo {

class SchematicAttributeQuery final
    : public AttributeKind<SchematicAttributeQuery, ISchematicAttributeQuery,
                             CompositeAttribute> {
 public:
  explicit SchematicAttributeQuery(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeQuery"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeQuery. put_QueryText refuses a text ending in a
  // backslash (E_INVALIDARG); putref_DataSource takes null or a data source
  // of the attribute's own dataset's registry (else E_INVALIDARG).
  HRESULT get_QueryParameters(IEnumSchematicQueryParameter** parameters) override;
  HRESULT putref_QueryParameters(IEnumSchematicQueryParameter* parameters) override;
  HRESULT get_QueryText(BSTR* text) override;
  HRESULT put_QueryText(BSTR text) override;
  HRESULT get_DataSource(ISchematicDataSource** dataSource) override;
  HRESULT putref_DataSource(ISchematicDataSource* dataSource) override;
  HRESULT get_UseAssociatedFeatureDataSource(VARIANT_BOOL* use) override;
  HRESULT put_UseAssociatedFeatureDataSource(VARIANT_BOOL use) override;
  HRESULT get_ResultFieldName(BSTR* name) override;
  HRESULT put_ResultFieldName(BSTR name) override;

  // ISchematicDatasetChildRelease
  HRESULT ReleaseDatasetChild(IUnknown* child) override;

  // The query text with its marks filled for `object`. Too few parameters,
  // a parameter that cannot be evaluated and a bare value of another form are
  // SCH_E_QUERY_PARAMETER_MISSING through the ErrorReporter.
  HRESULT FillQueryParameters(IUnknown* object, BSTR* text);
  // The data source's query object for `object`, or S_OK and null.
  HRESULT OpenQuery(IUnknown* object, IUnknown** query);

 protected:
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;
  void OnDetached() override;

 private:
  bool UsesAssociatedDataSource() const { return useAssociated_ == VARIANT_TRUE; }
  // The data source of the object's own source feature (DATASOURCEID of its
  // class-query row or of its stored row), of the attribute's dataset.
  HRESULT AssociatedDataSource(IUnknown* object, ComPtr<ISchematicDataSource>* dataSource);
  HRESULT AssociatedDataSourceId(IUnknown* object, LONG* id);
  // The data source of the dataset's registry named `name`, or null.
  ISchematicDataSource* RegisteredDataSource(std::u16string_view name);

  String queryText_;
  String resultField_;
  ISchematicDataSource* dataSource_ = nullptr;  // the dataset's registry owns it
  String dataSourceName_;                       // the name written, kept when it goes
  VARIANT_BOOL useAssociated_ = VARIANT_FALSE;
  bool reportOnce_ = true;
};

}  // namespace orvo
