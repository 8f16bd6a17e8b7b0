// The reference Gaussian of the Q-score: its value at a distance from the
// atom, optionally scaled to the map's value range.
#pragma once

#include "oesystem.h"  // OESystem::OEScalarGrid

namespace Quorvelan {

// Amplitude and offset that take the reference from about the map's mean
// plus ten standard deviations at the centre down to about mean minus one.
struct ReferenceScale {
  double amplitude = 1.0;  // A
  double offset = 0.0;     // B
};

// A = min(max, mean + 10 sd) - B and B = max(min, mean - sd) over all map
// values; A = 1, B = 0 for an empty map.
ReferenceScale qscore_reference_scale(const OESystem::OEScalarGrid& grid);

// exp(-r^2 / (2 sigma^2)), as A * that + B when normalize is set.
double reference_value(double r, double sigma, double amplitude, double offset, bool normalize);

}  // namespace Quorvelan
