// The seeded grid network file a test of the transit dataset works on: the
// library attached, the file written in the temporary folder and its
// workspace opened; Close undoes it all once the test let go of its objects.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "com/com_ptr.h"
#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/dataset_containers.h"
#include "module/library_module.h"
#include "network_generator.h"

namespace transit_diagram_test {

class NetworkFile {
 public:
  // Call under ASSERT_NO_FATAL_FAILURE.
  void Open(const std::string& name, const bench_network::GridNetwork& network) {
    ASSERT_EQ(orvo::AttachLibraryModule(), S_OK);
    file_ = std::filesystem::temp_directory_path() /
            (name + "_" + std::to_string(::getpid()) + ".db");
    ASSERT_TRUE(bench_network::WriteGridNetwork(file_, network).ok());
    ASSERT_EQ(OpenWorkspace(), S_OK);
  }
  // After the test released every object of the library: lets go of the
  // workspace and the library, and keeps the file.
  void Release() {
    workspace_ = nullptr;
    orvo::DetachLibraryModule();
  }
  // The library attached and the file opened again after Release, as a new
  // process would.
  HRESULT Reopen() {
    const HRESULT hr = orvo::AttachLibraryModule();
    return FAILED(hr) ? hr : OpenWorkspace();
  }
  // After the test released every object of the library.
  void Close() {
    Release();
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }

  IWorkspace* Workspace() const { return workspace_.Get(); }

 private:
  HRESULT OpenWorkspace() {
    ComPtr<IWorkspaceFactory> factory;
    HRESULT hr = QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr)) hr = factory->OpenFromFile(BString(file_.u16string()).Get(), workspace_.Put());
    return hr;
  }

  std::filesystem::path file_;
  ComPtr<IWorkspace> workspace_;
};

// The dataset's element class of that name; null when it has none.
inline ComPtr<ISchematicElementClass> ElementClassOf(ISchematicDataset* dataset,
                                                     const char16_t* name) {
  ComPtr<ISchematicElementClass> found;
  if (auto classes = ComPtr<ISchematicDataset>(dataset).As<ISchematicElementClassContainer>()) {
    classes->GetSchematicElementClass(BString(name).Get(), found.Put());
  }
  return found;
}

}  // namespace transit_diagram_test
