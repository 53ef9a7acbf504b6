// SchematicAttributeDynamic: the value of a field of the source row an
// in-memory element stands for, looked up by the attribute itself at each
// evaluation, optionally as the description its coded-value domain gives the
// code.
//
// The attribute keeps the source workspace and class of the last lookup
// (SourceClassCache) and the last source row, under the identifiers the
// element's class-query row gave for it (DATASOURCEID, UCID, UOID) and the
// storage object of its dataset: elements that stand for one source row share
// it, whatever their names or diagrams, and no two source rows ever do. A row
// that was not found is kept as none.
//
// Parameters: "Yes#<field name>" when the domain description is given, else
// "No#<field name>".
#pragma once

#include "attributes/attribute_kind.h"
#include "attributes/source_rows.h"

namespace orvo {

class SchematicAttributeDynamic final
    : public AttributeKind<SchematicAttributeDynamic, ISchematicAttributeDynamic> {
 public:
  explicit SchematicAttributeDynamic(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeDynamic"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttribute: Delete and GetValue are the kind's.
  HRESULT Delete() override;
  HRESULT GetValue(IUnknown* object, VARIANT* value) override;

  // ISchematicAttributeDynamic
  HRESULT get_FieldName(BSTR* name) override;
  HRESULT put_FieldName(BSTR name) override;
  HRESULT get_UseDomainDescription(VARIANT_BOOL* use) override;
  HRESULT put_UseDomainDescription(VARIANT_BOOL use) override;

  // ISchematicAttributeManagementImpl: the attribute's name once it has a
  // field name, while none is set.
  HRESULT get_StorageName(BSTR* name) override;

 protected:
  HRESULT NewStorageField(IField** field) override;

 private:
  // What the kept row was found under.
  struct RowKey {
    ComPtr<IUnknown> storage;
    LONG dataSourceId = -2;
    LONG classId = -2;
    LONG objectId = -2;
    bool operator==(const RowKey& other) const {
      return storage == other.storage && dataSourceId == other.dataSourceId &&
             classId == other.classId && objectId == other.objectId;
    }
  };

  // The source row of an in-memory object; null when it has none.
  ComPtr<IRow> SourceRowOf(IUnknown* object);
  // The field's value in the row, or its code's description.
  HRESULT ReadField(IRow* row, LONG index, VARIANT* value);
  void ClearCaches();

  SourceClassCache sources_;
  RowKey rowKey_;
  bool rowKept_ = false;
  ComPtr<IRow> row_;
  bool useDomainDescription_ = false;
  LONG fieldIndex_ = -1;
  String fieldName_;
};

}  // namespace orvo
