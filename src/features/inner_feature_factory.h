// Keeps the plain feature's class factory at hand on a thread while a fill
// makes the features of its records, so that each feature makes the inner row
// it aggregates without a lookup in the class table. The factory is the one
// CoCreateInstance would use when the hold is made; without a hold, or when
// none could be had, a feature makes its inner row by class identifier.
#pragma once

#include "com/com_ptr.h"

namespace orvo {

class InnerFeatureFactoryHold {
 public:
  InnerFeatureFactoryHold();
  ~InnerFeatureFactoryHold();
  InnerFeatureFactoryHold(const InnerFeatureFactoryHold&) = delete;
  InnerFeatureFactoryHold& operator=(const InnerFeatureFactoryHold&) = delete;

  // The factory a hold keeps on this thread, or null.
  static IClassFactory* Current();

 private:
  ComPtr<IClassFactory> factory_;
  IClassFactory* outer_;  // the hold this one is within, if any
};

}  // namespace orvo
