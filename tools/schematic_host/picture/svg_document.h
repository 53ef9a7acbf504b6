// The picture's SVG document, written element by element into its file: the
// view first, then a group of links and a group of nodes.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <svg xmlns="http://www.w3.org/2000/svg" width=".." height=".." viewBox="..">
//   <g fill="none" stroke="#808080" stroke-width=".." stroke-linecap="round" ...>
//   <polyline points="x,y x,y ..." stroke="#rrggbb"/>     (stroke: the link's own colour)
//   </g>
//   <g fill="#1a1a1a">
//   <circle cx=".." cy=".." r=".."><title>..</title></circle>
//   </g>
//   </svg>
//
// Coordinates are the picture's (picture_view.h): the map's y turned over.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "feature_shape.h"
#include "picture_file.h"
#include "picture_view.h"
#include "transit/status.h"

namespace host::picture {

class SvgDocument {
 public:
  // Starts the file and writes the view.
  transit::Status Begin(const std::filesystem::path& file, const PictureView& view);
  transit::Status BeginLinks();
  // `color` is "#" and six hexadecimal digits, or empty for the default colour.
  transit::Status Link(const std::vector<Vertex>& path, std::string_view color);
  transit::Status BeginNodes();
  // `title` empty: a dot without title.
  transit::Status Node(const Vertex& at, std::u16string_view title);
  transit::Status EndGroup();
  // Ends the document and puts the file in its place.
  transit::Status Commit();

 private:
  PictureFile file_;
  // Sizes that follow the view, the same for every shape.
  std::string dotRadius_;
  std::string strokeWidth_;
};

}  // namespace host::picture
