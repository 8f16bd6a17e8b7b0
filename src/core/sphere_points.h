// Points spread evenly over a sphere by the generalised spiral of Saff and
// Kuijlaars: from the south pole up to the north pole in equal steps of z.
#pragma once

#include <vector>  // std::vector

#include "point3.h"  // Point3

namespace Quorvelan {

// n points on the sphere of radius r about centre; none for n < 1, and for
// n = 1 the single point at +r along y.
std::vector<Point3> sphere_points(const Point3& centre, double r, int n);

}  // namespace Quorvelan
