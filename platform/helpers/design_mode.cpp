/*
 * Switches a dataset into design mode, later restoring the mode read first, or VARIANT_FALSE if
 * unreadable.
 */
#include "helpers/design_mode.h"

ActivateDesignMode::ActivateDesignMode(ISchematicDataset* dataset) : dataset_(dataset) {
  if (!dataset_) return;
  if (FAILED(dataset_->get_DesignMode(&before_))) before_ = VARIANT_FALSE;
  dataset_->put_DesignMode(VARIANT_TRUE);
}

ActivateDesignMode::~ActivateDesignMode() {
  if (dataset_) dataset_->put_DesignMode(before_);
}
