// QueryDef: a SELECT over one or more tables of a workspace, made by
// IFeatureWorkspace::CreateQueryDef. Its cursor's fields are named exactly as the
// subfields are written, qualified names included; with "*" (or none) they take
// the names SQLite gives the columns.
#pragma once

#include <memory>
#include <string>

#include "com/com_object.h"
#include "host/geodatabase/database.h"
#include "host/geodatabase/table_interfaces.h"

namespace host::geodatabase {

class QueryDef final : public com::Object<QueryDef, IQueryDef, IQueryDefPrefix> {
 public:
  explicit QueryDef(std::shared_ptr<Database> db) : db_(std::move(db)) {}

  // IQueryDef
  HRESULT get_Tables(BSTR* tables) override;
  HRESULT put_Tables(BSTR tables) override;
  HRESULT get_SubFields(BSTR* subFields) override;
  HRESULT put_SubFields(BSTR subFields) override;
  HRESULT get_WhereClause(BSTR* whereClause) override;
  HRESULT put_WhereClause(BSTR whereClause) override;
  HRESULT Evaluate(ICursor** cursor) override;
  // IQueryDefPrefix
  HRESULT get_PrefixClause(BSTR* clause) override;
  HRESULT put_PrefixClause(BSTR clause) override;

 private:
  std::shared_ptr<Database> db_;
  std::u16string tables_;
  std::u16string sub_fields_ = u"*";
  std::u16string where_;
  std::u16string prefix_;
};

}  // namespace host::geodatabase
