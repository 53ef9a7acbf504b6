// SchematicAttributeField: the value of one field, or the joined texts of
// several fields, of the row that stands behind an object.
//
// The row is the class-query row of an in-memory element or diagram, the row
// of a feature, or the row of a stored diagram, tried in that order. With one
// field the value keeps its type; with several, each value becomes text and
// the texts are joined with "-" (an empty list gives an empty text).
//
// Its parameter text is the field names joined with ","; names hold no ",",
// so the text is not escaped.
#pragma once

#include <vector>

#include "attributes/attribute_kind.h"
#include "framework/bstring.h"
#include "framework/string_array.h"
#include "interfaces/features.h"
#include "interfaces/object_classes.h"

namespace orvo {

class SchematicAttributeField final
    : public AttributeKind<SchematicAttributeField, ISchematicAttributeField> {
 public:
  explicit SchematicAttributeField(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeField"; }
  HRESULT GetClassID(CLSID* clsid) override;

  SHORT get_ParametersVersion() override { return 1; }
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;

  // ISchematicAttributeField
  HRESULT get_FieldNames(VARIANT* names) override;
  HRESULT put_FieldNames(VARIANT names) override;

  // IAttributeLend: the value kept on the element, as the kind keeps its
  // values as the base's GetValue does.
  HRESULT LendValue(IElementLend* element, Variant* scratch, const VARIANT** value) override {
    return LendKeptEvaluation(element, scratch, value);
  }

 protected:
  HRESULT ComputeValue(IUnknown* object, VARIANT* value) override;
  HRESULT ComputeValueOf(IElementLend* element, IUnknown* object, VARIANT* value) override;
  // A field-stored value without a stored column goes into a text field.
  HRESULT NewStorageField(IField** field) override { return NewStringStorageField(field); }

 private:
  // The class side of `objectClass` when it is the class this attribute
  // belongs to, which every element of the class reads through; else null.
  ISchematicObjectClassImpl* OwnImplOf(ISchematicObjectClass* objectClass) const;
  // What an element of the class this attribute belongs to lends its reads
  // (as each element a load makes does): that class and the element as a
  // schematic object. Both null for any other object.
  struct LentParts {
    ISchematicObjectClass* objectClass = nullptr;
    ISchematicObject* schematic = nullptr;
  };
  LentParts LentPartsOf(IUnknown* object) const;
  LentParts LentPartsOf(IElementLend* element) const;
  // The value of an object whose lent parts are `lent` (both null for an
  // object other than an element of this attribute's class).
  HRESULT ComputeWith(const LentParts& lent, IUnknown* object, VARIANT* value);
  // The three forms of the row behind the object. An in-memory object either
  // lends its class (`lent`) or answers it through `inMemory`.
  HRESULT InMemoryValue(const LentParts& lent, IMireloObject* inMemory, IUnknown* object,
                        VARIANT* value);
  HRESULT FeatureValue(IUnknown* object, VARIANT* value);
  HRESULT StoredDiagramValue(IUnknown* row, VARIANT* value);
  // The attribute's own stored value on a feature of a class filled from its
  // query, by the storage mode.
  HRESULT StoredValueOfFeature(ISchematicFeature* feature, VARIANT* value);

  // Sets fieldNames_ and fieldKeys_ together; raises as the copies do.
  void SetFieldNames(StringArray names);

  StringArray fieldNames_;
  // fieldNames_ as BSTRs, the names a read hands to the row: kept beside them
  // so that a read copies no name.
  std::vector<BString> fieldKeys_;
};

}  // namespace orvo
