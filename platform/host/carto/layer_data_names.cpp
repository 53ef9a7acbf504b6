/*
 * Holds two names for the data of a layer, and both setters pass through TakeName, which accepts
 * only null or a name that answers IDatasetName.
 */
#include "host/carto/layer_data_names.h"

#include "host/carto/report.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/error_report.h"

namespace host::carto {

namespace {

const com::ClassRegistration<LayerDataNames> kRegistration(CLSID_LayerDataNames);

HRESULT TakeName(IName* name, ComPtr<IName>* target) {
  // The check comes before the assignment, so a refused name leaves the earlier one in place.
  const HRESULT hr = CheckDatasetName(name);
  if (SUCCEEDED(hr)) target->Assign(name);
  return hr;
}

}  // namespace

HRESULT CheckDatasetName(IName* name) {
  ComPtr<IDatasetName> dataset;
  // Null skips the query and passes, which lets a caller clear a name.
  if (name && FAILED(QueryInterfaceAs(name, &dataset))) {
    return ReportError(E_INVALIDARG, u"The data of a layer is named by a dataset name");
  }
  return S_OK;
}

HRESULT LayerDataNames::get_SourceName(IName** name) {
  return source_.CopyTo(name);
}

HRESULT LayerDataNames::putref_SourceName(IName* name) {
  return TakeName(name, &source_);
}

HRESULT LayerDataNames::get_DataName(IName** name) {
  return data_.CopyTo(name);
}

HRESULT LayerDataNames::putref_DataName(IName* name) {
  return TakeName(name, &data_);
}

}  // namespace host::carto
