// Writes a network file in the shape of network_shape.h through the host's
// geodatabase: both feature classes made by the stored-layout builder, every
// row through a buffered insert cursor, all of it in one edit session.
//
// The file is written under a temporary name beside its place and takes that
// place only once everything is saved, so a network file is never seen half
// written: a failure, or a writer dropped before Commit, leaves whatever was
// there before.
#pragma once

#include <filesystem>
#include <string>

#include "com/com_ptr.h"
#include "framework/variant.h"
#include "host/geodatabase/table_interfaces.h"
#include "host/geodatabase/workspace_interfaces.h"
#include "interfaces/table_layouts.h"
#include "status.h"

namespace host::transit {

struct StationRecord {
  std::u16string name;
  std::u16string stopName;
  double lon = 0;
  double lat = 0;
};

struct LineRecord {
  std::u16string name;
  std::u16string route;
  std::u16string fromStation;
  std::u16string toStation;
  std::u16string color;  // empty: no colour
  double fromLon = 0, fromLat = 0;
  double toLon = 0, toLat = 0;
};

class NetworkWriter {
 public:
  NetworkWriter() = default;
  // Without Commit, the edits are dropped and the temporary file removed.
  ~NetworkWriter();
  NetworkWriter(const NetworkWriter&) = delete;
  NetworkWriter& operator=(const NetworkWriter&) = delete;

  // Starts the network file `file`; its folder must exist.
  Status Begin(const std::filesystem::path& file);
  Status Add(const StationRecord& station);
  Status Add(const LineRecord& line);
  // Saves the edits and puts the file in its place.
  Status Commit();

 private:
  struct Class {
    ComPtr<IFeatureClass> featureClass;
    ComPtr<IFeatureCursor> cursor;
    ComPtr<IFeatureBuffer> buffer;
    ComPtr<IGeometry> shape;  // reused: each insert stores the shape as it stands
  };

  Status CreateClass(const orvo::TableDescriptor& layout, LONG geometryType, Class* made);
  Status Put(Class& target, LONG field, const Variant& value);
  Status Insert(Class& target, const char* what, const std::u16string& name);
  void Release();

  std::filesystem::path file_;
  std::filesystem::path partial_;
  ComPtr<IWorkspace> workspace_;
  Class stations_;
  Class lines_;
  bool editing_ = false;
};

}  // namespace host::transit
