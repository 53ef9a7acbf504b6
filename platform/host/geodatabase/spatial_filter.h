// SpatialFilter: a query filter that also selects by a geometry.
//
// A search that honours it gives the rows whose shape's envelope meets the
// envelope of the filter's geometry (touching counts; a row without shape, or a
// filter geometry that is empty, meets nothing). Without a geometry it is a
// plain query filter. The SQLite tables of this model read only its query
// filter part; the in-memory classes apply both.
#pragma once

#include "com/com_object.h"
#include "host/geodatabase/table_interfaces.h"

// Ours.
inline constexpr CLSID CLSID_SpatialFilter = "{106A927A-A0B5-4362-8649-EB977E442948}"_guid;

struct ISpatialFilter : IQueryFilter {
  static constexpr IID iid = "{A3CEB81B-E7A6-4DBE-A5A8-B32E19980B82}"_guid;
  ORVO_EXTENDS(ISpatialFilter, IQueryFilter);
  // The geometry held (null when none), not a copy.
  virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
  virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
};

namespace host::geodatabase {

class SpatialFilter final : public com::Object<SpatialFilter, ISpatialFilter, IQueryFilterPrefix> {
 public:
  SpatialFilter();

  // IQueryFilter and IQueryFilterPrefix: those of a query filter held inside.
  HRESULT get_SubFields(BSTR* subFields) override { return filter_->get_SubFields(subFields); }
  HRESULT put_SubFields(BSTR subFields) override { return filter_->put_SubFields(subFields); }
  HRESULT AddField(BSTR name) override { return filter_->AddField(name); }
  HRESULT get_WhereClause(BSTR* where) override { return filter_->get_WhereClause(where); }
  HRESULT put_WhereClause(BSTR where) override { return filter_->put_WhereClause(where); }
  HRESULT get_PrefixClause(BSTR* clause) override { return prefix_->get_PrefixClause(clause); }
  HRESULT put_PrefixClause(BSTR clause) override { return prefix_->put_PrefixClause(clause); }

  // ISpatialFilter
  HRESULT get_Geometry(IGeometry** geometry) override { return geometry_.CopyTo(geometry); }
  HRESULT putref_Geometry(IGeometry* geometry) override {
    geometry_.Assign(geometry);
    return S_OK;
  }

 private:
  ComPtr<IQueryFilter> filter_;
  ComPtr<IQueryFilterPrefix> prefix_;
  ComPtr<IGeometry> geometry_;
};

}  // namespace host::geodatabase
