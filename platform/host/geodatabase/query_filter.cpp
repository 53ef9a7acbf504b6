/*
 * Holds the texts a search is built from and reads them back out of a filter object. The property
 * methods copy strings between the caller and the object's fields, and AddField extends the
 * subfield list in place. ReadFilter works through the interfaces alone, so it treats a filter of
 * another implementation like a QueryFilter.
 */
#include "host/geodatabase/query_filter.h"

#include "com/bstr.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/error_report.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/sql_text.h"

namespace host::geodatabase {

namespace {
const com::ClassRegistration<QueryFilter> kRegistration(CLSID_QueryFilter);
}  // namespace

HRESULT QueryFilter::get_SubFields(BSTR* subFields) {
  return GiveText(sub_fields_, subFields);
}
HRESULT QueryFilter::put_SubFields(BSTR subFields) {
  return TakeText(subFields, &sub_fields_);
}
HRESULT QueryFilter::get_WhereClause(BSTR* whereClause) {
  return GiveText(where_, whereClause);
}
HRESULT QueryFilter::put_WhereClause(BSTR whereClause) {
  return TakeText(whereClause, &where_);
}
HRESULT QueryFilter::get_PrefixClause(BSTR* clause) {
  return GiveText(prefix_, clause);
}
HRESULT QueryFilter::put_PrefixClause(BSTR clause) {
  return TakeText(clause, &prefix_);
}

HRESULT QueryFilter::AddField(BSTR name) {
  return Guarded([&] {
    const std::u16string_view added = TextOf(name);
    std::vector<std::u16string> items = SplitList(sub_fields_);
    // A lone "*" gives way to the first name added: "*" plus NAME gives "NAME", and TYPE after
    // that gives "NAME,TYPE".
    if (items.size() == 1 && items.front() == u"*") items.clear();
    for (const std::u16string& item : items) {
      // A name already listed, in whatever case, is a success that leaves the text as it was.
      if (com::EqualsNoCase(item, added)) return S_OK;
    }
    if (!items.empty())
      sub_fields_ += u',';
    else
      sub_fields_.clear();
    sub_fields_ += added;
    return S_OK;
  });
}

HRESULT ReadFilter(IQueryFilter* filter, FilterText* text) {
  *text = FilterText();
  if (!filter) return S_OK;
  return Guarded([&] {
    BString subFields, where;
    HRESULT hr = filter->get_SubFields(subFields.Put());
    if (SUCCEEDED(hr)) hr = filter->get_WhereClause(where.Put());
    if (FAILED(hr)) return hr;
    text->sub_fields.assign(subFields.View());
    text->where.assign(where.View());
    ComPtr<IQueryFilterPrefix> prefix;
    // The prefix interface is optional: without it the prefix stays empty and the read succeeds.
    // Once the interface is there, a failing getter fails the read.
    if (SUCCEEDED(QueryInterfaceAs(filter, &prefix))) {
      BString clause;
      hr = prefix->get_PrefixClause(clause.Put());
      if (FAILED(hr)) return hr;
      text->prefix.assign(clause.View());
    }
    return S_OK;
  });
}

}  // namespace host::geodatabase
