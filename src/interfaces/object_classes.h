// Interfaces of the schema objects: object classes, diagram templates, element
// classes, class entries, user dispatches, builder rules and query parameters.
#pragma once

#include "com/unknown.h"

struct ISchematicObjectClass : IUnknown {
  static constexpr IID iid = "{55D6B6D9-5539-486F-95F8-084EF4E6FC13}"_guid;
};

struct ISchematicDiagramClass : IUnknown {
  static constexpr IID iid = "{3E87B44D-7047-4295-8E86-EAA59A5CBFBA}"_guid;
};

struct ISchematicElementClass : IUnknown {
  static constexpr IID iid = "{7E29935B-54BC-4499-A2AF-B779729F702C}"_guid;
};

struct ISchematicDiagramClassEntry : IUnknown {
  static constexpr IID iid = "{8904ED1B-8B28-4D7C-B3A2-E341B65AC83D}"_guid;
};

struct ISchematicUserDispatch : IUnknown {
  static constexpr IID iid = "{F409EBA3-A518-499A-8AE9-73E489AB54F9}"_guid;
};

struct ISchematicBuilderRule : IUnknown {
  static constexpr IID iid = "{0B780086-C6BF-44D5-A006-1BF0ABFE7158}"_guid;
};

struct ISchematicQueryParameter : IUnknown {
  static constexpr IID iid = "{726E0CA8-CADC-480C-BE9D-A7C1A5D350A5}"_guid;
};
