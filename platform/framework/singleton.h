// ISingleton: the class object of a per-thread singleton class.
#pragma once

#include "com/unknown.h"

struct ISingleton : IUnknown {
  static constexpr IID iid = "{932AB930-A190-11D1-8467-0000F875B9C6}"_guid;
  // Drops the calling thread's instance when nothing but the class object holds it.
  virtual HRESULT ReleaseInstance() = 0;
};
