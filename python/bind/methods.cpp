// The registry of method-table groups, filled at static initialisation.
#include "bind/methods.h"

namespace Quorvelan {
namespace bind {
namespace {
std::vector<RegisteredGroup>& registry() {
  static std::vector<RegisteredGroup> groups;
  return groups;
}
}  // namespace

MethodGroup::MethodGroup(Group group, std::vector<PyMethodDef> entries) {
  registry().push_back(RegisteredGroup{group, std::move(entries)});
}

const std::vector<RegisteredGroup>& registered_groups() { return registry(); }

}  // namespace bind
}  // namespace Quorvelan
