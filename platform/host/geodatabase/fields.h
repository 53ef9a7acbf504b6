// Fields: an ordered set of field objects, held by reference.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "host/geodatabase/field_interfaces.h"

namespace host::geodatabase {

class Fields final : public com::Object<Fields, IFieldsEdit> {
 public:
  // IFields
  HRESULT get_FieldCount(LONG* count) override;
  HRESULT get_Field(LONG index, IField** field) override;
  HRESULT FindField(BSTR name, LONG* index) override;
  HRESULT FindFieldByAliasName(BSTR alias, LONG* index) override;
  // IFieldsEdit
  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT DeleteAllFields() override;

 private:
  std::vector<ComPtr<IField>> fields_;
};

// Every field of `fields`, in order.
HRESULT ListFields(IFields* fields, std::vector<ComPtr<IField>>* out);

}  // namespace host::geodatabase
