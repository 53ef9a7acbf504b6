// Index and Indexes: the definition of an index of a table, and a list of them.
// A new index is ascending, not unique, compares exactly, and has no name or
// fields.
#pragma once

#include <vector>

#include "com/com_object.h"
#include "framework/bstring.h"
#include "host/geodatabase/field_interfaces.h"

namespace host::geodatabase {

class Index final : public com::Object<Index, IIndex, IIndexEdit, IIndexLetterCase> {
 public:
  // IIndex
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_IsUnique(VARIANT_BOOL* unique) override;
  HRESULT get_IsAscending(VARIANT_BOOL* ascending) override;
  HRESULT get_Fields(IFields** fields) override;
  // IIndexEdit
  HRESULT put_Name(BSTR name) override;
  HRESULT put_IsUnique(VARIANT_BOOL unique) override;
  HRESULT put_IsAscending(VARIANT_BOOL ascending) override;
  HRESULT putref_Fields(IFields* fields) override;
  // IIndexLetterCase
  HRESULT get_IgnoresCase(VARIANT_BOOL* ignoresCase) override;
  HRESULT put_IgnoresCase(VARIANT_BOOL ignoresCase) override;

 private:
  BString name_;
  bool unique_ = false;
  bool ascending_ = true;
  bool ignores_case_ = false;
  ComPtr<IFields> fields_;
};

class Indexes final : public com::Object<Indexes, IIndexesEdit> {
 public:
  // IIndexes
  HRESULT get_IndexCount(LONG* count) override;
  HRESULT get_Index(LONG index, IIndex** result) override;
  HRESULT FindIndex(BSTR name, LONG* index) override;
  // IIndexesEdit
  HRESULT AddIndex(IIndex* index) override;

 private:
  std::vector<ComPtr<IIndex>> indexes_;
};

}  // namespace host::geodatabase
