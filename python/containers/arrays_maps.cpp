// The fixed-size array and map classes and their places in the method table.
#include "containers/array_class.h"
#include "containers/map_class.h"

namespace Quorvelan {
namespace containers {
namespace {

const bind::MethodGroup kGroups[] = {
    method_group<ArrayClass<Double3ArrayTraits>>(Double3ArrayTraits::group),
    method_group<ArrayClass<Double9ArrayTraits>>(Double9ArrayTraits::group),
    method_group<MapClass<ResidueDoubleMapTraits>>(ResidueDoubleMapTraits::group),
    method_group<MapClass<UIntDoubleMapTraits>>(UIntDoubleMapTraits::group),
};

}  // namespace
}  // namespace containers
}  // namespace Quorvelan
