// Interfaces of the feature adapter: in-memory feature classes, features and
// feature associations.
#pragma once

#include "com/unknown.h"
#include "host/geometry/slots.h"

struct IMireloFeatureClass : IUnknown {
  static constexpr IID iid = "{5438BD1F-3AE9-4B3B-A028-6B696C28E4EF}"_guid;
};

struct IMireloFeature : IUnknown {
  static constexpr IID iid = "{EFCD854C-90A7-4DE3-AD12-D835195890D7}"_guid;
};

struct IMireloFeatureAssociation : IUnknown {
  static constexpr IID iid = "{522EB192-E002-4799-972C-7515B1427AC9}"_guid;
};

struct IMireloFeatureLink : IUnknown {
  static constexpr IID iid = "{81BD11AF-071D-4936-80F7-E4B0A6EBCBCD}"_guid;
};

struct IMireloFeatureNodeOnLink : IUnknown {
  static constexpr IID iid = "{8F836EF3-49B3-4402-83CD-53A72DB47902}"_guid;
};

struct IMireloFeatureSubLink : IUnknown {
  static constexpr IID iid = "{C86452F6-D957-409F-8B80-5CAF4E2FC7DE}"_guid;
};

// The in-memory workspace of a dataset: the one workspace of the in-memory
// feature classes of its open diagrams.
struct IMireloWorkspaceImpl : IUnknown {
  static constexpr IID iid = "{0440968A-8814-456C-AD22-B0820B29D9EC}"_guid;
  ORVO_SLOTS_AFTER(IUnknown);
  // Keeps the storage workspace object of the dataset (counted); null: E_POINTER.
  ORVO_SLOT(1) virtual HRESULT putref_DatasetContext(IUnknown* context) = 0;
  ORVO_SLOTS_END();
};
