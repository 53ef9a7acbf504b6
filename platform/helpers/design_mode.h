// ActivateDesignMode: a design session of a dataset for as long as the scope
// lives, so that schema changes made in it only mark the dataset modified.
//
//   {
//     ActivateDesignMode scope(dataset);
//     ... changes ...
//   }  // the design mode the dataset had before is back
#pragma once

#include "com/com_ptr.h"
#include "interfaces/schematic_dataset.h"

class ActivateDesignMode {
 public:
  // A null dataset makes a scope that does nothing.
  explicit ActivateDesignMode(ISchematicDataset* dataset);
  ~ActivateDesignMode();
  ActivateDesignMode(const ActivateDesignMode&) = delete;
  ActivateDesignMode& operator=(const ActivateDesignMode&) = delete;

 private:
  ComPtr<ISchematicDataset> dataset_;
  VARIANT_BOOL before_ = VARIANT_FALSE;
};
