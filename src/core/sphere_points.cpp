// The spiral points on a sphere used for the Q-score's shells.
#include "sphere_points.h"

#include <algorithm>  // std::clamp
#include <cmath>      // std::acos, std::cos, std::sin, std::sqrt, std::fmod

namespace Quorvelan {

std::vector<Point3> sphere_points(const Point3& centre, double r, int n) {
  std::vector<Point3> points;
  if (n < 1) return points;
  if (n == 1) {
    points.push_back({centre[0], centre[1] + r, centre[2]});
    return points;
  }
  constexpr double kTwoPi = 6.283185307179586;
  points.reserve(static_cast<size_t>(n));
  double phi = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double e = i - 1;
    const double h = std::clamp((e + e) / (n - 1) - 1.0, -1.0, 1.0);
    const double theta = std::acos(h);
    // The poles sit at angle 0; in between, each step turns by about
    // 3.6/sqrt(n) divided by the ring's radius.
    phi = (i == 1 || i == n) ? 0.0
                             : std::fmod(3.6 / std::sqrt(n * (1.0 - h * h)) + phi, kTwoPi);
    const double ring = std::sin(theta) * r;
    points.push_back({std::cos(phi) * ring + centre[0], ring * std::sin(phi) + centre[1],
                      std::cos(theta) * r + centre[2]});
  }
  return points;
}

}  // namespace Quorvelan
