// QueryFilter: subfields, a where clause and a prefix clause for a search.
#pragma once

#include <string>

#include "com/com_object.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/table_interfaces.h"

namespace host::geodatabase {

class QueryFilter final : public com::Object<QueryFilter, IQueryFilter, IQueryFilterPrefix> {
 public:
  // IQueryFilter
  HRESULT get_SubFields(BSTR* subFields) override;
  HRESULT put_SubFields(BSTR subFields) override;
  HRESULT AddField(BSTR name) override;
  HRESULT get_WhereClause(BSTR* whereClause) override;
  HRESULT put_WhereClause(BSTR whereClause) override;
  // IQueryFilterPrefix
  HRESULT get_PrefixClause(BSTR* clause) override;
  HRESULT put_PrefixClause(BSTR clause) override;

 private:
  std::u16string sub_fields_ = u"*";
  std::u16string where_;
  std::u16string prefix_;
};

// What a search takes from a filter (any implementation of it; null gives "*"
// and nothing else).
struct FilterText {
  std::u16string sub_fields = u"*";
  std::u16string where;
  std::u16string prefix;
};
HRESULT ReadFilter(IQueryFilter* filter, FilterText* text);

}  // namespace host::geodatabase
