// The named members of the element and container conversion family, over
// the templates of element_rules.h and conversions.h.
#include "containers/conversions.h"

namespace Quorvelan {
namespace containers {

namespace {
// Looks a record up in the shared table by its readable name; the callers below keep the result in
// a function-local static, so the lookup runs once per process even when it returns null.
runtime::TypeRecord* found_once(const char* name) { return runtime::query_type(name); }
}  // namespace

// While this record is null, every Residue pointer conversion fails with kFail, since ClassElement
// tests the record before converting.
runtime::TypeRecord* residue_type_info() {
  static runtime::TypeRecord* const record = found_once("Quorvelan::Residue *");
  return record;
}
runtime::TypeRecord* symop_type_info() {
  static runtime::TypeRecord* const record = found_once("Quorvelan::SymOp *");
  return record;
}
runtime::TypeRecord* scattering_factor_entry_type_info() {
  static runtime::TypeRecord* const record = found_once("Quorvelan::ScatteringFactorEntry *");
  return record;
}
// Both map records come from their Traits::query name through container_type_info, cached the same
// way.
runtime::TypeRecord* uint_double_map_type_info() { return container_type_info<UIntDoubleMapTraits>(); }
runtime::TypeRecord* residue_double_map_type_info() {
  return container_type_info<ResidueDoubleMapTraits>();
}

// Writes the address of the wrapped object itself, not a copy; a null dest only checks.
int residue_pointer_from_python(PyObject* o, Residue** dest) {
  return Element<Residue>::pointer_from_python(o, dest);
}
int symop_pointer_from_python(PyObject* o, SymOp** dest) {
  return Element<SymOp>::pointer_from_python(o, dest);
}
int scattering_factor_entry_pointer_from_python(PyObject* o, ScatteringFactorEntry** dest) {
  return Element<ScatteringFactorEntry>::pointer_from_python(o, dest);
}
// Copies the wrapped Residue into *dest; None passes a check but fails the real conversion.
int residue_from_python(PyObject* o, Residue* dest) { return Element<Residue>::from_python(o, dest); }

// Accepts a 2-tuple or another sequence of length 2; on success *dest is a new pair the caller
// owns and the code is kNewObject.
int uint_double_pair_from_python(PyObject* o, std::pair<unsigned int, double>** dest) {
  return pair_from_python<unsigned int>(o, dest);
}
int residue_double_pair_from_python(PyObject* o, std::pair<Residue, double>** dest) {
  return pair_from_python<Residue>(o, dest);
}
// A bad key returns the key's own failure code and a bad value returns kTypeMismatch; neither case
// leaves a pair behind.
int uint_double_pair_from_objects(PyObject* key, PyObject* value, std::pair<unsigned int, double>** dest) {
  return pair_from_objects<unsigned int>(key, value, dest);
}
int residue_double_pair_from_objects(PyObject* key, PyObject* value, std::pair<Residue, double>** dest) {
  return pair_from_objects<Residue>(key, value, dest);
}

// Each returns a new Python object owning a heap copy of the value.
PyObject* residue_to_python(const Residue& value) { return Element<Residue>::to_python(value); }
PyObject* symop_to_python(const SymOp& value) { return Element<SymOp>::to_python(value); }
PyObject* scattering_factor_entry_to_python(const ScatteringFactorEntry& value) {
  return Element<ScatteringFactorEntry>::to_python(value);
}

// A wrapped vector is used in place (kOk); any other iterable is copied into a new vector the
// caller owns (kNewObject).
int unsigned_int_vector_from_python(PyObject* o, std::vector<unsigned int>** dest) {
  return container_from_python<UnsignedIntVectorTraits>(o, dest);
}
int double_vector_from_python(PyObject* o, std::vector<double>** dest) {
  return container_from_python<DoubleVectorTraits>(o, dest);
}
int symop_vector_from_python(PyObject* o, std::vector<SymOp>** dest) {
  return container_from_python<SymOpVectorTraits>(o, dest);
}
int scattering_factor_entry_vector_from_python(PyObject* o, std::vector<ScatteringFactorEntry>** dest) {
  return container_from_python<ScatteringFactorEntryVectorTraits>(o, dest);
}
// The iterable must yield exactly 3 items; 2 or 4 items fail, with a TypeError carrying the size
// message.
int double3_array_from_python(PyObject* o, std::array<double, 3>** dest) {
  return container_from_python<Double3ArrayTraits>(o, dest);
}
int double9_array_from_python(PyObject* o, std::array<double, 9>** dest) {
  return container_from_python<Double9ArrayTraits>(o, dest);
}
// Takes any iterable of pairs; a repeated key keeps its first value, so [(1, 2.0), (1, 5.0)] gives
// {1: 2.0}.
int uint_double_map_from_pairs(PyObject* o, std::map<unsigned int, double>** dest) {
  return map_from_pairs<UIntDoubleMapTraits>(o, dest);
}
int residue_double_map_from_pairs(PyObject* o, std::map<Residue, double>** dest) {
  return map_from_pairs<ResidueDoubleMapTraits>(o, dest);
}
// Only a dict, read through its items, or a wrapped map converts; a list of pairs fails here
// although the from_pairs form takes it.
int uint_double_map_from_python(PyObject* o, std::map<unsigned int, double>** dest) {
  return map_from_python<UIntDoubleMapTraits>(o, dest);
}
int residue_double_map_from_python(PyObject* o, std::map<Residue, double>** dest) {
  return map_from_python<ResidueDoubleMapTraits>(o, dest);
}

// Returns a new tuple of floats, one per element.
PyObject* double_vector_to_python(const std::vector<double>& v) { return bind::tuple_of(v); }
PyObject* double3_array_to_python(const std::array<double, 3>& a) { return bind::tuple_of(a); }

}  // namespace containers
}  // namespace Quorvelan
