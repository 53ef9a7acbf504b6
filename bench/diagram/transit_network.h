// The seeded grid networks the diagram benchmarks open: a network file of a
// given number of elements with the dataset of the main job in it, made once
// per size and program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "framework/bstring.h"
#include "framework/create_instance.h"
#include "host/geodatabase/ids.h"
#include "module/library_module.h"
#include "network_generator.h"
#include "transit_diagram.h"

namespace bench_transit {

namespace fs = std::filesystem;

inline constexpr const char16_t* kDiagramName = u"Grid";

// One network file of `elements` elements with its dataset, made once and let
// go of by ReleaseAll while the library and the platform still stand.
class Network {
 public:
  static Network& Of(size_t elements) {
    auto found = All().find(elements);
    if (found == All().end()) found = All().try_emplace(elements, elements).first;
    return found->second;
  }
  static void ReleaseAll() { All().clear(); }
  explicit Network(size_t elements) {
    if (FAILED(orvo::AttachLibraryModule())) std::abort();
    file_ = fs::temp_directory_path() /
            ("bench_transit_" + std::to_string(::getpid()) + "_" + std::to_string(elements) +
             ".db");
    if (!bench_network::WriteGridNetwork(file_, {elements, 1}).ok()) std::abort();
    ComPtr<IWorkspaceFactory> factory;
    ComPtr<IWorkspace> workspace;
    bool created = false;
    if (FAILED(QvCreateInstance(CLSID_SqliteWorkspaceFactory, &factory, CLSCTX_INPROC_SERVER)) ||
        FAILED(factory->OpenFromFile(BString(file_.u16string()).Get(), workspace.Put())) ||
        FAILED(host::transit_diagram::PrepareTransitDataset(workspace.Get(), kDiagramName,
                                                            &dataset_, &diagramClass_, &created))) {
      std::abort();
    }
  }
  ~Network() {
    diagramClass_ = nullptr;
    dataset_ = nullptr;
    std::error_code ignored;
    fs::remove(file_, ignored);
  }

  ISchematicDiagramClass* Template() { return diagramClass_.Get(); }
  const fs::path& File() const { return file_; }

 private:
  static std::map<size_t, Network>& All() {
    static std::map<size_t, Network> networks;
    return networks;
  }

  fs::path file_;
  ComPtr<ISchematicDataset> dataset_;
  ComPtr<ISchematicDiagramClass> diagramClass_;
};

}  // namespace bench_transit
