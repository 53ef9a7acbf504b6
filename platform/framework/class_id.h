// IClassID: tells an object's class identifier and ProgID.
#pragma once

#include "com/unknown.h"

struct IClassID : IUnknown {
  static constexpr IID iid = "{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}"_guid;
  virtual HRESULT get_CLSID(CLSID* clsid) = 0;
  // A new BSTR with the ProgID registered for the class.
  virtual HRESULT get_ProgID(BSTR* progId) = 0;
};
