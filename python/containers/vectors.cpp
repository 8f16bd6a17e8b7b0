// The four vector classes and their places in the method table.
#include "containers/vector_class.h"

namespace Quorvelan {
namespace containers {
namespace {

template <class Traits>
using Vector = VectorClass<Traits>;

const bind::MethodGroup kGroups[] = {
    method_group<Vector<DoubleVectorTraits>>(DoubleVectorTraits::group),
    method_group<Vector<UnsignedIntVectorTraits>>(UnsignedIntVectorTraits::group),
    method_group<Vector<SymOpVectorTraits>>(SymOpVectorTraits::group),
    method_group<Vector<ScatteringFactorEntryVectorTraits>>(ScatteringFactorEntryVectorTraits::group),
};

}  // namespace
}  // namespace containers
}  // namespace Quorvelan
