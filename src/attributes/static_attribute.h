// SchematicAttributeStatic: a property value (the property kind's), or one
// "-"-separated piece of it, with the source field whose values the property
// holds, so that its storage field can copy that field's definition.
//
// The piece (its count and index) is kept in the parameters beside the init
// string, as "ParametersPieceCount" and "ParametersPieceIndex"; parameters
// without them take no piece (-1), which gives an empty text.
#pragma once

#include "attributes/property_attribute.h"

namespace orvo {

class SchematicAttributeStatic final
    : public AttributeKind<SchematicAttributeStatic, ISchematicAttributeStatic,
                           SchematicAttributeProperty>,
      public Delegating<SchematicAttributeStatic, ISchematicAttributeStaticImpl> {
 public:
  explicit SchematicAttributeStatic(IUnknown* outer = nullptr);

  const OLECHAR* GetClassName() override { return u"SchematicAttributeStatic"; }
  HRESULT GetClassID(CLSID* clsid) override;

  // "<property-set field>#<property>#<Yes|No>#<field>"
  HRESULT WriteInitString(bool notify) override;
  HRESULT ReadInitString(SHORT version) override;
  HRESULT WriteFurtherParameters(IPropertySet* parameters) override;
  HRESULT ReadFurtherParameters(IPropertySet* parameters) override;

  // The piece of the property value, in the evaluation frame; the whole value
  // for a piece count of 1.
  HRESULT GetValue(IUnknown* object, VARIANT* value) override;

  // Without the property kind's fixing of the storage name first.
  HRESULT get_StorageField(IField** field) override;

  // ISchematicAttributeStatic
  HRESULT get_FieldName(BSTR* name) override;
  HRESULT put_FieldName(BSTR name) override;
  HRESULT get_UseDomainDescription(VARIANT_BOOL* use) override;
  HRESULT put_UseDomainDescription(VARIANT_BOOL use) override;

  // ISchematicAttributeStaticImpl
  HRESULT put_PieceCount(LONG count) override;
  HRESULT put_PieceIndex(LONG index) override;

 protected:
  HRESULT InternalQueryInterface(REFIID riid, void** out) override;
  // A copy of the source field, a text field where there is none or the
  // domain's descriptions are kept.
  HRESULT NewStorageField(IField** field) override;
  // The field's name, else the attribute's.
  const String& DefaultStorageName() const override;

 private:
  // The field of the storage name in the element class's source table, copied
  // and renamed; null when there is none.
  HRESULT CopySourceField(ComPtr<IField>* copy);

  LONG pieceCount_ = -1;
  LONG pieceIndex_ = -1;
  bool useDomainDescription_ = false;
  String fieldName_;
};

// The piece at `index` (from 0) of `text` split at "-": the last piece for an
// index beyond it, an empty text for a negative index.
std::u16string_view PieceOf(std::u16string_view text, LONG index);

}  // namespace orvo
