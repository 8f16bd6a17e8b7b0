// The core's three error types. Each carries only its message; the kinds tell
// callers apart: the model offers nothing to work on, a bad numeric argument
// or unsuitable grids, a malformed symmetry-operator text.
#pragma once

#include <stdexcept>  // std::runtime_error
#include <string>     // messages

namespace Quorvelan {

class StructureError : public std::runtime_error {
 public:
  explicit StructureError(const std::string& message) : std::runtime_error(message) {}
};

class GridError : public std::runtime_error {
 public:
  explicit GridError(const std::string& message) : std::runtime_error(message) {}
};

class SymOpError : public std::runtime_error {
 public:
  explicit SymOpError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Quorvelan
