// Interfaces of the in-memory elements of a diagram.
#pragma once

#include "com/unknown.h"

struct IMireloElement : IUnknown {
  static constexpr IID iid = "{3FE02577-F4BD-48F3-84E8-2868FC1F6169}"_guid;
};

struct IMireloLink : IUnknown {
  static constexpr IID iid = "{D5F35D97-D60B-4FBE-B980-6E8872FFD54E}"_guid;
};

struct IMireloNodeOnLink : IUnknown {
  static constexpr IID iid = "{5B72096A-0F2F-4E43-B22A-BE57D71EEB70}"_guid;
};

struct IMireloSubLink : IUnknown {
  static constexpr IID iid = "{5F2EF932-0E20-4619-A5CE-F1D3EFCABE63}"_guid;
};
