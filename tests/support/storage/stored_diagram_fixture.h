// A dataset file with one template and two element classes, for the tests of
// stored diagrams, stored elements and storage transactions: a user and a
// clock of the test's own, a second connection to the file, and a reopening
// of everything from the file.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "com/system.h"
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
