/*
 * Keeps a layer's description (texts, names, renderer, labels) apart from the feature class it has
 * open. A class comes in through putref_FeatureClass, directly or by way of Connect, and the data
 * name is refreshed from it on the way. WriteBody and ReadBody carry the description alone, so a
 * layer that was read back reports itself as not valid until a class is set or Connect succeeds.
 * Operations that can fail gather their results in locals first and change the layer only at the
 * end.
 */
#include "host/carto/feature_layer.h"

#include "host/carto/layer_data_names.h"
#include "host/carto/report.h"
#include "host/geodatabase/arguments.h"
#include "host/geodatabase/dataset_interfaces.h"

namespace host::carto {

using geodatabase::GiveFlag;

namespace {
const com::ClassRegistration<FeatureLayer> kRegistration(CLSID_FeatureLayer);
}  // namespace

HRESULT FeatureLayer::get_Name(BSTR* name) {
  return geodatabase::GiveText(described_.name, name);
}

HRESULT FeatureLayer::put_Name(BSTR name) {
  return geodatabase::TakeText(name, &described_.name);
}

HRESULT FeatureLayer::get_Valid(VARIANT_BOOL* valid) {
  return GiveFlag(feature_class_ != nullptr, valid);
}

HRESULT FeatureLayer::get_FeatureClass(IFeatureClass** featureClass) {
  return feature_class_.CopyTo(featureClass);
}

HRESULT FeatureLayer::putref_FeatureClass(IFeatureClass* featureClass) {
  if (featureClass) {
    // The data name always names what the layer draws, or nothing.
    ComPtr<IDataset> dataset;
    ComPtr<IName> fullName;
    ComPtr<IDatasetName> datasetName;
    // The query for IDatasetName is only a test; what is kept is the IName itself. A class that
    // fails any of the three steps is still accepted, but the old data name must go, since it
    // would describe other data.
    if (SUCCEEDED(QueryInterfaceAs(featureClass, &dataset)) &&
        SUCCEEDED(dataset->get_FullName(fullName.Put())) &&
        SUCCEEDED(QueryInterfaceAs(fullName.Get(), &datasetName))) {
      described_.data_name = std::move(fullName);
    } else {
      described_.data_name = nullptr;
    }
  }
  // Reached for null too: the open class is let go while the data name stays, so the layer can
  // still be connected again by that name.
  feature_class_.Assign(featureClass);
  return S_OK;
}

HRESULT FeatureLayer::get_Renderer(IFeatureRenderer** renderer) {
  return described_.renderer.CopyTo(renderer);
}

HRESULT FeatureLayer::putref_Renderer(IFeatureRenderer* renderer) {
  described_.renderer.Assign(renderer);
  return S_OK;
}

HRESULT FeatureLayer::get_RendererCompanion(IUID** companion) {
  return described_.companion.CopyTo(companion);
}

HRESULT FeatureLayer::putref_RendererCompanion(IUID* companion) {
  described_.companion.Assign(companion);
  return S_OK;
}

HRESULT FeatureLayer::get_LabelClasses(ILabelClassCollection** labelClasses) {
  return described_.label_classes.CopyTo(labelClasses);
}

HRESULT FeatureLayer::putref_LabelClasses(ILabelClassCollection* labelClasses) {
  described_.label_classes.Assign(labelClasses);
  return S_OK;
}

HRESULT FeatureLayer::get_DisplayLabels(VARIANT_BOOL* display) {
  return GiveFlag(described_.display_labels, display);
}

HRESULT FeatureLayer::put_DisplayLabels(VARIANT_BOOL display) {
  // Anything but 0 turns labels on, so 1 counts as true just as VARIANT_TRUE (-1) does.
  described_.display_labels = display != VARIANT_FALSE;
  return S_OK;
}

HRESULT FeatureLayer::get_LabelUID(IUID** uid) {
  return described_.label_uid.CopyTo(uid);
}

HRESULT FeatureLayer::putref_LabelUID(IUID* uid) {
  described_.label_uid.Assign(uid);
  return S_OK;
}

HRESULT FeatureLayer::get_HasDataNames(VARIANT_BOOL* hasNames) {
  // Both names are needed. A new layer that was only given a feature class has at most a data name
  // and answers VARIANT_FALSE here; its source name comes from putref_DataNames or the stream.
  return GiveFlag(described_.source_name && described_.data_name, hasNames);
}

HRESULT FeatureLayer::get_DataNames(ILayerDataNames** names) {
  if (!names) return E_POINTER;
  *names = nullptr;
  ComPtr<LayerDataNames> holder;
  const HRESULT hr =
      com::MakeObject(&holder, described_.source_name.Get(), described_.data_name.Get());
  // Detach passes the holder's reference to the caller; without it the local pointer would release
  // the new object on return.
  if (SUCCEEDED(hr)) *names = holder.Detach();
  return hr;
}

HRESULT FeatureLayer::putref_DataNames(ILayerDataNames* names) {
  // Both names are fetched and checked here before either member changes, so a bad data name
  // cannot leave the layer with a new source name beside its old data name. For a null holder
  // these stay empty, and the moves below clear both members.
  ComPtr<IName> source, data;
  if (names) {
    HRESULT hr = names->get_SourceName(source.Put());
    if (SUCCEEDED(hr)) hr = names->get_DataName(data.Put());
    if (SUCCEEDED(hr)) hr = CheckDatasetName(source.Get());
    if (SUCCEEDED(hr)) hr = CheckDatasetName(data.Get());
    if (FAILED(hr)) return hr;
  }
  // Only the names change: a feature class already open stays open until Connect or
  // putref_FeatureClass replaces it.
  described_.source_name = std::move(source);
  described_.data_name = std::move(data);
  return S_OK;
}

HRESULT FeatureLayer::Connect(IName* data, VARIANT_BOOL* connected) {
  if (!connected) return E_POINTER;
  *connected = VARIANT_FALSE;
  if (!data) return E_POINTER;
  ComPtr<IUnknown> opened;
  HRESULT hr = data->Open(opened.Put());
  if (FAILED(hr)) return hr;
  ComPtr<IFeatureClass> featureClass;
  // The layer has not been touched yet, so a name that opens something else, such as a plain
  // table, leaves its class and names as they were.
  if (FAILED(QueryInterfaceAs(opened.Get(), &featureClass))) {
    return ReportError(E_INVALIDARG, u"A feature layer connects only to a feature class");
  }
  // The layer's data name is taken from the opened class, not from `data`, and is cleared when the
  // class gives no dataset name. The source name is not changed.
  hr = putref_FeatureClass(featureClass.Get());
  if (SUCCEEDED(hr)) *connected = VARIANT_TRUE;
  return hr;
}

// The order of these writes is the stream format, and ReadBody must read the same fields in the
// same order. Once one write fails the rest are skipped, which leaves a partial body in the
// stream.
HRESULT FeatureLayer::WriteBody(IStream* stream) const {
  HRESULT hr = WriteText(stream, described_.name);
  if (SUCCEEDED(hr)) hr = WriteDatasetName(stream, described_.source_name.Get());
  if (SUCCEEDED(hr)) hr = WriteDatasetName(stream, described_.data_name.Get());
  if (SUCCEEDED(hr)) hr = WriteNested(stream, described_.renderer.Get());
  if (SUCCEEDED(hr)) hr = WriteNested(stream, described_.companion.Get());
  if (SUCCEEDED(hr)) hr = WriteNested(stream, described_.label_classes.Get());
  if (SUCCEEDED(hr)) hr = WriteFlag(stream, described_.display_labels);
  if (SUCCEEDED(hr)) hr = WriteNested(stream, described_.label_uid.Get());
  return hr;
}

HRESULT FeatureLayer::ReadBody(IStream* stream) {
  // Filled apart from the layer, so a stream that fails halfway leaves the current description and
  // the open class in place.
  Described read;
  HRESULT hr = ReadText(stream, &read.name);
  if (SUCCEEDED(hr)) hr = ReadDatasetName(stream, &read.source_name);
  if (SUCCEEDED(hr)) hr = ReadDatasetName(stream, &read.data_name);
  if (SUCCEEDED(hr)) hr = ReadNested(stream, &read.renderer, u"renderer");
  if (SUCCEEDED(hr)) hr = ReadNested(stream, &read.companion, u"UID");
  if (SUCCEEDED(hr)) hr = ReadNested(stream, &read.label_classes, u"label class collection");
  if (SUCCEEDED(hr)) hr = ReadFlag(stream, &read.display_labels);
  if (SUCCEEDED(hr)) hr = ReadNested(stream, &read.label_uid, u"UID");
  if (FAILED(hr)) return hr;
  described_ = std::move(read);
  // A layer read back names its data; Connect opens it again.
  feature_class_ = nullptr;
  return S_OK;
}

}  // namespace host::carto
