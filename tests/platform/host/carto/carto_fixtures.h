// Shared pieces of the map-object tests: layers and their symbology made by
// class identifier, and objects sent through their stream forms.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/carto/interfaces.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/memory_blob_stream.h"
#include "host/geodatabase/value_stream.h"
#include "platform/host/geodatabase/workspace_fixture.h"

namespace carto_test {

using gdb_test::As;
using gdb_test::Create;
using gdb_test::LastErrorDescription;
using gdb_test::Text;
using gdb_test::ToText;

// A new point feature class "ID", "NAME", "SHAPE" in the workspace.
inline ComPtr<IFeatureClass> MakePointClass(IWorkspace* workspace, std::u16string_view name) {
  ComPtr<IFields> fields =
      gdb_test::MakeFields({{u"ID", kFieldOID, false},
                            {u"NAME", kFieldString},
                            {u"SHAPE", kFieldGeometry, false, 0, kGeometryPoint}});
  ComPtr<IFeatureClass> featureClass;
  // The shape field is named here again and has to match the geometry field in the list above. The
  // Text temporaries live until the end of the full expression, which covers the call.
  EXPECT_EQ(As<IFeatureWorkspace>(workspace)->CreateFeatureClass(
                Text(name).Get(), fields.Get(), nullptr, nullptr, kFeatureSimple,
                Text(u"SHAPE").Get(), nullptr, featureClass.Put()),
            S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  return featureClass;
}

inline ComPtr<IWorkspace> InMemoryWorkspace() {
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(gdb_test::Factory()->CreateInMemory(workspace.Put()), S_OK);
  return workspace;
}

// The name and workspace path of a dataset name.
inline std::pair<std::u16string, std::u16string> Describe(IName* name) {
  ComPtr<IDatasetName> dataset = As<IDatasetName>(name);
  // Any other kind of name gives two empty strings, not a failure.
  if (!dataset) return {};
  BString datasetName, path;
  ComPtr<IWorkspaceName> workspace;
  dataset->get_Name(datasetName.Put());
  dataset->get_WorkspaceName(workspace.Put());
  // Without a workspace name the path stays empty, so this pair cannot tell "no workspace" from "a
  // workspace with an empty path".
  if (workspace) workspace->get_PathName(path.Put());
  return {std::u16string(datasetName.View()), std::u16string(path.View())};
}

inline std::u16string NameOf(ILayer* layer) {
  BString name;
  EXPECT_EQ(layer->get_Name(name.Put()), S_OK);
  return std::u16string(name.View());
}

// The layer has a name but no feature class, so it is not valid until a test gives it one.
inline ComPtr<ILayer> MakeFeatureLayer(std::u16string_view name) {
  ComPtr<ILayer> layer = Create<ILayer>(CLSID_FeatureLayer);
  EXPECT_EQ(layer->put_Name(Text(name).Get()), S_OK);
  return layer;
}

// Adds one feature layer per name, in the order given. The local reference to each ends with its
// statement, so it is the group that keeps the sublayers.
inline ComPtr<ISchematicLayer> MakeTemplate(std::initializer_list<std::u16string_view> names) {
  ComPtr<ISchematicLayer> layerTemplate = Create<ISchematicLayer>(CLSID_SchematicLayerTemplate);
  ComPtr<IGroupLayer> group = As<IGroupLayer>(layerTemplate.Get());
  for (std::u16string_view name : names)
    EXPECT_EQ(group->Add(MakeFeatureLayer(name).Get()), S_OK);
  return layerTemplate;
}

inline std::vector<std::u16string> SublayerNames(IUnknown* layerTemplate) {
  ComPtr<ICompositeLayer> composite = As<ICompositeLayer>(layerTemplate);
  // If get_Count fails and writes nothing, -1 keeps the loop from running and the result is empty.
  LONG count = -1;
  EXPECT_EQ(composite->get_Count(&count), S_OK);
  std::vector<std::u16string> names;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<ILayer> layer;
    EXPECT_EQ(composite->get_Layer(i, layer.Put()), S_OK);
    names.push_back(NameOf(layer.Get()));
  }
  return names;
}

inline ComPtr<IUID> MakeUid(const GUID& value) {
  ComPtr<IUID> uid = Create<IUID>(CLSID_UID);
  EXPECT_EQ(As<IUIDGuid>(uid.Get())->SetGuid(&value), S_OK);
  return uid;
}

// Starts from the zero GUID, so a failed read returns a defined value besides the recorded
// failure.
inline GUID GuidOf(IUnknown* uid) {
  GUID value{};
  EXPECT_EQ(As<IUIDGuid>(uid)->GetGuid(&value, 0), S_OK);
  return value;
}

// The stream form an object saves (IPersistStream).
inline std::vector<BYTE> FormOf(IUnknown* object) {
  // These bytes are the object's state alone. They do not say which class wrote them, so they can
  // only be read by an object that already exists, as LoadForm does. SaveBytes keeps the class
  // identifier as well.
  ComPtr<host::geodatabase::MemoryBlobStream> stream;
  EXPECT_EQ(com::MakeObject(&stream), S_OK);
  EXPECT_EQ(As<IPersistStream>(object)->Save(stream.Get(), TRUE), S_OK);
  return stream->Bytes();
}

// The object reads `bytes` as its stream form.
inline HRESULT LoadForm(IUnknown* object, std::vector<BYTE> bytes) {
  // The result of Load is returned unchecked, so a test can also pass bytes that it expects to be
  // refused.
  ComPtr<host::geodatabase::MemoryBlobStream> stream;
  EXPECT_EQ(com::MakeObject(&stream, std::move(bytes)), S_OK);
  return As<IPersistStream>(object)->Load(stream.Get());
}

// The object form (class identifier, count, bytes) of an object.
inline std::vector<BYTE> SaveBytes(IUnknown* object) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(host::geodatabase::SaveObjectBytes(object, &bytes), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  return bytes;
}

// The object made again from its object form, asked for I.
template <class I>
ComPtr<I> LoadBytes(const std::vector<BYTE>& bytes) {
  // The class to create comes from the bytes, not from I. The result is null when the object made
  // does not offer I, so callers check it before use.
  ComPtr<IUnknown> object;
  EXPECT_EQ(host::geodatabase::LoadObjectBytes(bytes.data(), bytes.size(), object.Put()), S_OK)
      << com::Utf16ToUtf8(LastErrorDescription());
  return As<I>(object.Get());
}

}  // namespace carto_test
