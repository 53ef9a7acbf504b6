// The fixture of the tests that run the dataset on the real storage side: a
// dataset "Network" in a SQLite file of a directory of its own, made by the
// storage layer through the library's class, reopened from the file as a new
// session would, and the provider doubles listed as data-source providers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "dataset/schematic_dataset.h"
#include "frame/module_lock.h"
#include "framework/bstring.h"
#include "host/geodatabase/sql_interfaces.h"
#include "module/library_module.h"
#include "support/components/provider_double.h"
#include "support/dataset/dataset_object.h"
#include "support/storage/storage_test_support.h"

namespace orvo::testing {

using components_test::Calls;
using components_test::ProviderDouble;
using components_test::ProviderDoubles;
using components_test::ProviderKind;
using storage_test::As;
using storage_test::Blob;
using storage_test::LastErrorDescription;
using storage_test::TempDirectory;

inline std::u16string NameOf(ISchematicDataSource* dataSource) {
  BString name;
  dataSource->get_Name(name.Put());
  return std::u16string(name.View());
}

inline LONG IdOf(ISchematicDataSource* dataSource) {
  LONG id = -3;
  dataSource->get_ID(&id);
  return id;
}

class StoredDatasetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(AttachLibraryModule(), S_OK);
    path_ = directory_.File("network.db");
    host_ = storage_test::CreateFileWorkspace(path_);
    schematic_ = storage_test::SchematicWorkspaceOf(host_.Get());
    dataset_ = storage_test::CreateDataset(schematic_.Get(), u"Network");
    ASSERT_TRUE(dataset_);
  }
  void TearDown() override {
    Close();
    DetachLibraryModule();
    EXPECT_EQ(ModuleLockCount(), 0);
  }

  // Lets go of the dataset and of the file, as a session that ends.
  void Close() {
    dataset_ = nullptr;
    schematic_ = nullptr;
    host_ = nullptr;
  }
  // Opens the dataset again from its file, as a new session does.
  void Reopen() {
    Close();
    host_ = storage_test::OpenFileWorkspace(path_);
    schematic_ = storage_test::SchematicWorkspaceOf(host_.Get());
    BString name(u"Network");
    ASSERT_EQ(schematic_->OpenSchematicDataset(name.Get(), dataset_.Put()), S_OK);
  }

  SchematicDataset& Object() { return DatasetObject(dataset_.Get()); }
  // The child a registry holds under `name` (by the registry's key), asked
  // for I; null when none. It does not load the registries.
  template <class I>
  ComPtr<I> Child(SchematicDataset::Registry registry, std::u16string_view name) {
    ComPtr<I> found;
    if (ISchematicChildReference* child =
            Object().FindChild(registry, Object().KeyOf(registry, name))) {
      child->QueryInterface(I::iid, found.PutVoid());
    }
    return found;
  }
  ComPtr<ISchematicDBDataset> Storage() { return storage_test::StorageOf(dataset_.Get()); }
  void DesignMode(bool on) { dataset_->put_DesignMode(on ? VARIANT_TRUE : VARIANT_FALSE); }

  // The system table of the dataset of that name template, as SQL names it.
  std::u16string TableName(const OLECHAR* nameTemplate) {
    BString text(nameTemplate), name;
    As<IStoredDataset>(Storage().Get())->FormatTableName(text.Get(), name.Put());
    return std::u16string(name.View());
  }
  // Runs a statement on the file's connection, beside the storage layer.
  void Execute(const std::u16string& statement) {
    VARIANT none;
    VariantInit(&none);
    LONG changes = 0;
    BString text(statement);
    ASSERT_EQ(As<IWorkspaceSql>(host_.Get())->Execute(text.Get(), none, &changes), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
  }
  // The single value a statement gives.
  Variant SelectOne(const std::u16string& statement) {
    VARIANT none;
    VariantInit(&none);
    Variant names, rows, value;
    BString text(statement);
    EXPECT_EQ(As<IWorkspaceSql>(host_.Get())->SelectRows(text.Get(), none, names.Put(), rows.Put()),
              S_OK);
    LONG at[] = {0};
    VARIANT row;
    VariantInit(&row);
    if (SUCCEEDED(SafeArrayGetElement(rows.Get().parray, at, &row))) {
      SafeArrayGetElement(row.parray, at, value.Put());
      VariantClear(&row);
    }
    return value;
  }
  LONG Count(const std::u16string& table, const std::u16string& where = u"1") {
    const Variant count = SelectOne(u"SELECT COUNT(*) FROM " + table + u" WHERE " + where);
    return count.Type() == VT_I4 ? count.Get().lVal : -1;
  }

  // A new provider double of that kind, made as a class factory makes it.
  ComPtr<ISchematicConnection> NewProvider(const CLSID& clsid) {
    ComPtr<ISchematicConnection> connection;
    EXPECT_EQ(QvCreateInstance(clsid, &connection), S_OK);
    return connection;
  }
  ComPtr<ISchematicDataSource> Create(std::u16string_view name, ISchematicConnection* connection,
                                      HRESULT expected = S_OK) {
    ComPtr<ISchematicDataSource> created;
    BString text(name);
    EXPECT_EQ(dataset_->CreateSchematicDataSource(text.Get(), connection, created.Put()), expected)
        << com::Utf16ToUtf8(LastErrorDescription());
    return created;
  }
  ComPtr<ISchematicDiagramClass> NewTemplate(std::u16string_view name) {
    ComPtr<ISchematicDiagramClass> made;
    EXPECT_EQ(dataset_->CreateSchematicDiagramClass(BString(name).Get(), made.Put()), S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return made;
  }
  ComPtr<ISchematicElementClass> NewClass(std::u16string_view name, LONG elementType) {
    ComPtr<ISchematicElementClass> made;
    EXPECT_EQ(dataset_->CreateSchematicElementClass(BString(name).Get(), elementType, made.Put()),
              S_OK)
        << com::Utf16ToUtf8(LastErrorDescription());
    return made;
  }
  ComPtr<ISchematicDataSource> Find(std::u16string_view name) {
    ComPtr<ISchematicDataSource> found;
    BString text(name);
    As<ISchematicDataSourceContainer>(dataset_.Get())
        ->GetSchematicDataSource(text.Get(), found.Put());
    return found;
  }
  std::vector<std::u16string> DataSourceNames() {
    std::vector<std::u16string> names;
    ComPtr<IEnumSchematicDataSource> all;
    As<ISchematicDataSourceContainer>(dataset_.Get())->get_SchematicDataSources(all.Put());
    ComPtr<ISchematicDataSource> next;
    while (all && all->Next(next.Put()) == S_OK && next)
      names.push_back(NameOf(next.Get()));
    std::sort(names.begin(), names.end());
    return names;
  }

  ProviderDoubles doubles_;
  TempDirectory directory_;
  std::u16string path_;
  ComPtr<IWorkspace> host_;
  ComPtr<ISchematicWorkspace> schematic_;
  ComPtr<ISchematicDataset> dataset_;
};

}  // namespace orvo::testing
