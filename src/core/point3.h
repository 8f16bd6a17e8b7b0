// A point in Cartesian space (ångström), as the Q-score's samples use it.
#pragma once

#include <array>  // std::array

namespace Quorvelan {

using Point3 = std::array<double, 3>;

}  // namespace Quorvelan
