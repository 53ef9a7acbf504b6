// A dataset file with one template and two element classes, for the tests of
// stored diagrams, stored elements and storage transactions: a user and a
// clock of the test's own, a second connection to the file, and a reopening
// of everything from the file.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "com/system.h"
#include "host/geometry/interfaces.h"
#include "support/sqlite_connection.h"
#include "support/storage/storage_test_support.h"

namespace storage_test {

inline SYSTEMTIME At(WORD day, WORD hour) {
  SYSTEMTIME time{};
  time.wYear = 2024;
  time.wMonth = 5;
  time.wDay = day;
  time.wHour = hour;
  return time;
}

inline DATE DateOf(const SYSTEMTIME& time) {
  DATE date = 0;
  SystemTimeToVariantTime(&time, &date);
  return date;
}

// The values of an element row as a test writes them; NULL where -2.
struct ElementRow {
  const OLECHAR* name;  // null: SCHEMATICTID NULL, which the table refuses
  LONG templateId;
  LONG diagramId;
  LONG dataSourceId = -2;
  LONG ucid = -2;
  LONG uoid = -2;
};

// Inserts the row through the insert cursor of the element table (a node or
// link table: its shape is a point or a two-point line); gives its object ID.
inline HRESULT InsertElementRow(IStoredElementClass* elementClass, ICursor* cursor,
                                const ElementRow& values, LONG* oid) {
  namespace cols = orvo::element_row;
  ComPtr<ITable> table;
  elementClass->get_ElementTable(table.Put());
  ComPtr<IRowBuffer> buffer;
  HRESULT hr = table->CreateRowBuffer(buffer.Put());
  if (FAILED(hr)) return hr;
  if (values.name) buffer->put_Value(cols::kSchematicTid, Variant(values.name).Get());
  buffer->put_Value(cols::kDiagramClassId, Variant(values.templateId).Get());
  buffer->put_Value(cols::kDiagramObjectId, Variant(values.diagramId).Get());
  buffer->put_Value(4, Variant(LONG{0}).Get());
  buffer->put_Value(5, Variant(LONG{-1}).Get());
  const std::pair<LONG, LONG> ids[] = {{cols::kDataSourceId, values.dataSourceId},
                                       {cols::kUcid, values.ucid},
                                       {cols::kUoid, values.uoid}};
  for (const auto& [column, id] : ids) {
    if (id != -2) buffer->put_Value(column, Variant(id).Get());
  }
  LONG type = 0;
  elementClass->get_ElementType(&type);
  ComPtr<IGeometry> shape;
  if (type == orvoSchematicLinkType) {
    ComPtr<IPointCollection> line;
    CoCreateInstance(CLSID_Polyline, nullptr, CLSCTX_INPROC_SERVER, IPointCollection::iid,
                     line.PutVoid());
    for (double x : {0.0, 5.0}) {
      ComPtr<IPoint> point;
      CoCreateInstance(CLSID_Point, nullptr, CLSCTX_INPROC_SERVER, IPoint::iid, point.PutVoid());
      point->PutCoords(x, 1);
      line->AddPoint(point.Get(), kPointCollectionEnd);
    }
    shape = As<IGeometry>(line.Get());
  } else {
    ComPtr<IPoint> point;
    CoCreateInstance(CLSID_Point, nullptr, CLSCTX_INPROC_SERVER, IPoint::iid, point.PutVoid());
    point->PutCoords(1, 2);
    shape = As<IGeometry>(point.Get());
  }
  As<IFeatureBuffer>(buffer.Get())->putref_Shape(shape.Get());
  return cursor->InsertRow(buffer.Get(), oid);
}

class StoredDiagramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    com::testing::SetUserName(u"surveyor");
    com::testing::SetSystemTime(At(1, 8));
    Open(true);
  }
  void TearDown() override {
    Close();
    com::testing::SetUserName(std::nullopt);
    com::testing::SetSystemTime(std::nullopt);
  }

  // Creates the file (first time) or opens it again, with the template "Roads"
  // (an attribute field OWNER) and its element classes "Nodes" and "Links".
  void Open(bool create) {
    if (create) {
      host_ = CreateFileWorkspace(path_);
      dataset_ = CreateDataset(SchematicWorkspaceOf(host_.Get()).Get(), u"Net");
      stored_ = StorageOf(dataset_.Get());
      roads_ = CreateTemplateTable(stored_.Get(), u"Roads",
                                   MakeFields({MakeField(u"OWNER", kFieldString, 40)}).Get());
      nodes_ = CreateElementTable(stored_.Get(), u"Nodes", orvoSchematicNodeType);
      links_ = CreateElementTable(stored_.Get(), u"Links", orvoSchematicLinkType);
      EXPECT_EQ(roads_->Associate(nodes_.Get()), S_OK);
      EXPECT_EQ(roads_->Associate(links_.Get()), S_OK);
      return;
    }
    host_ = OpenFileWorkspace(path_);
    BString name(u"Net");
    EXPECT_EQ(SchematicWorkspaceOf(host_.Get())->OpenSchematicDataset(name.Get(), dataset_.Put()),
              S_OK);
    stored_ = StorageOf(dataset_.Get());
    auto templates = As<ISchematicDBDiagramClassContainer>(stored_.Get());
    auto classes = As<ISchematicDBElementClassContainer>(stored_.Get());
    BString roads(u"Roads");
    BString nodes(u"Nodes");
    BString links(u"Links");
    EXPECT_EQ(templates->GetStoredDiagramTableByName(roads.Get(), roads_.Put()), S_OK);
    EXPECT_EQ(classes->GetStoredElementClassByName(nodes.Get(), nodes_.Put()), S_OK);
    EXPECT_EQ(classes->GetStoredElementClassByName(links.Get(), links_.Put()), S_OK);
  }
  void Close() {
    links_.Reset();
    nodes_.Reset();
    roads_.Reset();
    stored_.Reset();
    dataset_.Reset();
    host_.Reset();
  }
  // Lets go of every object and opens the file again.
  void Reopen() {
    Close();
    Open(false);
  }

  ComPtr<IStoredDiagram> Create(IStoredDiagramTable* table, std::u16string_view name) {
    ComPtr<IStoredDiagram> diagram;
    BString text(name);
    EXPECT_EQ(As<IStoredDiagramCreation>(table)->CreateStoredDiagram(text.Get(), diagram.Put()),
              S_OK);
    return diagram;
  }
  ComPtr<IStoredDiagram> ByName(std::u16string_view name) {
    ComPtr<IUnknown> found;
    BString text(name);
    EXPECT_EQ(roads_->GetStoredDiagramByName(text.Get(), nullptr, found.Put()), S_OK);
    return As<IStoredDiagram>(found.Get());
  }
  ComPtr<IStoredDatasetTransaction> Transactions() {
    return As<IStoredDatasetTransaction>(stored_.Get());
  }
  LONG TemplateId() {
    LONG id = -2;
    As<IObjectClass>(roads_.Get())->get_ObjectClassID(&id);
    return id;
  }

  TempDirectory directory_;
  const std::u16string path_ = directory_.File("net.db");
  FakeSchematicDatasetClass datasetClass_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDBDataset> stored_;
  ComPtr<IStoredDiagramTable> roads_;
  ComPtr<IStoredElementClass> nodes_;
  ComPtr<IStoredElementClass> links_;
};

}  // namespace storage_test
