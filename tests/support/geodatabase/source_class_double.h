// SourceClassDouble: a feature class of the host as an import reads it, with
// the answers a test sets, so that sources this model cannot hold (feature
// types such as 8 and 10, shape types such as 6 and 13 to 16, classes of the
// host's network analysis, a remote workspace) can be imported.
//
// It answers IFeatureClass (with IObjectClass and IClass), IFeatureClassImpl,
// IGeoDataset and, unless told not to (`dataset.answered`), IDataset; with
// `networkAnalysis` also the marker INetworkAnalysisClass. What an import does
// not read (rows,
// cursors, schema changes) answers E_NOTIMPL. Every call it answers is written
// into `recorder` ("get_FeatureType", "FindField(NAME)", "IDataset.get_Name",
// ...), which fails any of them by operation.
//
//   ComPtr<SourceClassDouble> source = SourceClassDouble::Over(roads.Get());
//   source->featureType = 8;
//   source->dataset.workspace = remoteWorkspace;  // a WorkspaceDouble of type 2
//   source->recorder.Fail("IDataset.get_Workspace", E_FAIL);
#pragma once

#include <string>

#include "com/com_object.h"
#include "com/text.h"
#include "framework/bstring.h"
#include "host/geodatabase/dataset_interfaces.h"
#include "host/geodatabase/field_interfaces.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "support/call_recorder.h"
#include "support/geodatabase/dataset_part.h"
#include "support/part_of.h"

namespace orvo::testing {

class SourceClassDouble final
    : public com::Object<SourceClassDouble, IFeatureClass, IFeatureClassImpl, IGeoDataset> {
 public:
  // A double with no fields, named "Source", of feature type 1 and shape type 1
  // (points), object-class ID 1, in no workspace.
  static ComPtr<SourceClassDouble> Make() {
    ComPtr<SourceClassDouble> made;
    com::MakeObject(&made);
    made->dataset.name = u"Source";
    return made;
  }
  // A double that answers what `real` answers: its name, workspace, fields,
  // object-class ID, feature and shape types, shape field and spatial reference.
  static ComPtr<SourceClassDouble> Over(IFeatureClass* real) {
    ComPtr<SourceClassDouble> made = Make();
    real->get_ObjectClassID(&made->objectClassId);
    real->get_FeatureType(&made->featureType);
    real->get_ShapeType(&made->shapeType);
    real->get_Fields(made->fields.Put());
    ComPtr<IFeatureClassImpl> impl;
    if (SUCCEEDED(QueryInterfaceAs(real, &impl)) && impl)
      impl->get_ShapeFieldIndex(&made->shapeFieldIndex);
    ComPtr<IGeoDataset> geo;
    if (SUCCEEDED(QueryInterfaceAs(real, &geo)) && geo)
      geo->get_SpatialReference(made->spatialReference.Put());
    ComPtr<IDataset> named;
    if (SUCCEEDED(QueryInterfaceAs(real, &named)) && named) {
      BString name;
      named->get_Name(name.Put());
      made->dataset.name.assign(name.View());
      named->get_Workspace(made->dataset.workspace.Put());
    }
    return made;
  }

  // What it answers; its name and workspace are its dataset's.
  CallRecorder recorder;
  DatasetPart dataset{Controlling(), &recorder, kDatasetFeatureClass};
  ComPtr<IFields> fields;
  LONG objectClassId = 1;  // negative: a class without object-class ID
  LONG featureType = 1;
  LONG shapeType = 1;
  LONG shapeFieldIndex = -1;
  ComPtr<ISpatialReference> spatialReference;
  bool networkAnalysis = false;

  // IClass
  HRESULT FindField(BSTR fieldName, LONG* index) override {
    if (!index) return E_POINTER;
    *index = -1;
    const HRESULT hr = recorder.Told("FindField", com::Utf16ToUtf8(com::View(fieldName)));
    if (FAILED(hr)) return hr;
    return fields ? fields->FindField(fieldName, index) : S_OK;
  }
  HRESULT get_Fields(IFields** out) override { return Give("get_Fields", fields, out); }
  HRESULT get_Indexes(IIndexes**) override { return E_NOTIMPL; }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_EXTCLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_Extension(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_ExtensionProperties(IPropertySet**) override { return E_NOTIMPL; }

  // IObjectClass
  HRESULT get_ObjectClassID(LONG* id) override {
    return Give("get_ObjectClassID", objectClassId, id);
  }
  HRESULT get_RelationshipClasses(LONG, IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_AliasName(BSTR*) override { return E_NOTIMPL; }

  // IFeatureClass
  HRESULT get_ShapeType(LONG* type) override { return Give("get_ShapeType", shapeType, type); }
  HRESULT get_FeatureType(LONG* type) override {
    return Give("get_FeatureType", featureType, type);
  }
  HRESULT get_ShapeFieldName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_AreaField(IField**) override { return E_NOTIMPL; }
  HRESULT get_LengthField(IField**) override { return E_NOTIMPL; }
  HRESULT get_FeatureDataset(IUnknown**) override { return E_NOTIMPL; }
  HRESULT CreateFeature(IFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeature(LONG, IFeature**) override { return E_NOTIMPL; }
  HRESULT GetFeatures(VARIANT, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  HRESULT get_FeatureClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT CreateFeatureBuffer(IFeatureBuffer**) override { return E_NOTIMPL; }
  HRESULT FeatureCount(IQueryFilter*, LONG*) override { return E_NOTIMPL; }
  HRESULT Search(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  HRESULT Insert(VARIANT_BOOL, IFeatureCursor**) override { return E_NOTIMPL; }
  HRESULT Select(IQueryFilter*, LONG, LONG, IWorkspace*, ISelectionSet**) override {
    return E_NOTIMPL;
  }

  // IFeatureClassImpl
  HRESULT get_ShapeFieldIndex(LONG* index) override {
    return Give("get_ShapeFieldIndex", shapeFieldIndex, index);
  }
  HRESULT ExpandExtent(const WKSEnvelope*) override { return E_NOTIMPL; }

  // IGeoDataset
  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    return Give("get_SpatialReference", spatialReference, reference);
  }
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

 protected:
  HRESULT QueryOther(REFIID riid, void** object) override {
    IUnknown* part = nullptr;
    if (riid == IDataset::iid && dataset.answered) {
      part = static_cast<IDataset*>(&dataset);
    } else if (riid == INetworkAnalysisClass::iid && networkAnalysis) {
      part = static_cast<INetworkAnalysisClass*>(&marker_);
    }
    if (!part) return E_NOINTERFACE;
    *object = part;
    part->AddRef();
    return S_OK;
  }

 private:
  HRESULT Give(const char* operation, LONG value, LONG* out) {
    if (!out) return E_POINTER;
    *out = 0;
    const HRESULT hr = recorder.Told(operation);
    if (SUCCEEDED(hr)) *out = value;
    return hr;
  }
  template <class I>
  HRESULT Give(const char* operation, const ComPtr<I>& value, I** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const HRESULT hr = recorder.Told(operation);
    return FAILED(hr) ? hr : value.CopyTo(out);
  }

  PartOf<INetworkAnalysisClass> marker_{Controlling()};
};

}  // namespace orvo::testing
