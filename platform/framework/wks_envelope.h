// WKSEnvelope: an axis-aligned rectangle by its corner coordinates.
#pragma once

struct WKSEnvelope {
  double XMin;
  double YMin;
  double XMax;
  double YMax;
};
