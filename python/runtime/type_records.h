// The shared type table of the wrapper runtime (protocol version 5): type
// records, their equivalence lists, the per-module table header that the
// capsule "swig_runtime_data5.type_pointer_capsule" links into a ring, and the
// class data a proxy-class registration hangs on a record.
//
// Other extension modules of the same runtime version read and write these
// structures directly (they adopt our records, link their equivalence arrays
// onto them, read our class data and free it with free()), so every struct
// here is an interface to peers: field order and types are fixed, natural C
// alignment, nothing added or reordered.
#pragma once

#include <Python.h>

#include <cstddef>  // size_t

namespace Quorvelan {
namespace runtime {

struct TypeRecord;

// One admitted record, in arrays: entry 0 is the head (its `next` links to the
// head of the next array, `last_index` is the index of the array's last
// entry); entries 1..last_index admit further records. In arrays made by
// peers, `next` and `last_index` of entries 1.. form a search index and are
// never followed as links.
struct EquivalenceEntry {
  TypeRecord* admitted;
  void* (*convert)(void* address, int* new_memory);  // null: the address as it is
  EquivalenceEntry* next;
  unsigned int last_index;
};

struct TypeRecord {
  const char* mangled_name;                     // "_p_Quorvelan__UnitCell"
  const char* readable_names;                   // "|"-separated, the plain name last
  TypeRecord* (*down_cast)(void** address);     // always null here, never called
  EquivalenceEntry* equivalents;                // first equivalence array
  void* class_data;                             // ClassData*, null until registration
  int owns_class_data;
};

struct TableHeader {
  TypeRecord** resolved;                        // the records this module uses, null-terminated
  size_t count;
  TableHeader* next;                            // ring of the process's tables
  TypeRecord** initial;                         // this module's own records
  EquivalenceEntry** initial_equivalents;       // one per initial record
  void* module_data;                            // unused: null
};

// Made by registration with malloc(): a peer may free it.
struct ClassData {
  PyObject* proxy_class;
  PyObject* raw_maker;        // null: proxy_class's allocation slot is called directly
  PyObject* raw_maker_arg;    // the class itself (raw_maker null), or the tuple (object,)
  PyObject* destroy;          // "__swig_destroy__", or null
  int destroy_with_fresh_pointer;  // 0: a one-object built-in called with the pointer object itself
  int implicit_conversion;    // always 0
  PyTypeObject* builtin_type; // always null
};

// The records of this module, in byte order of their mangled names (the
// order of the table, which lookups binary-search).
enum class Rec : int {
  OEAtomBase,                   // _p_OEChem__OEAtomBase
  OEMolBase,                    // _p_OEChem__OEMolBase
  OEScalarGrid,                 // _p_OESystem__OEScalarGrid
  OEUnaryAtomPred,              // _p_OESystem__OEUnaryPredicateT_OEChem__OEAtomBase_t
  CoverageOptions,
  CromerMannCoeffs,
  DensityCalculator,
  DensityScoreResult,
  GridParams,
  QScoreOptions,
  Residue,
  RsccOptions,
  RsrOptions,
  ScatteringFactorEntry,
  SymOp,
  UnitCell,
  AllocatorTypeName,            // _p_allocator_type
  Char,                         // _p_char
  DifferenceTypeName,           // _p_difference_type
  Int,                          // _p_int
  KeyTypeName,                  // _p_key_type
  LongLong,                     // _p_long_long
  MappedTypeName,               // _p_mapped_type
  PyObjectPointer,              // _p_p_PyObject
  Short,                        // _p_short
  SignedChar,                   // _p_signed_char
  SizeTypeName,                 // _p_size_type
  ScatteringFactorEntryAllocator,
  SymOpAllocator,
  DoubleAllocator,
  ResidueDoublePairAllocator,
  UIntDoublePairAllocator,
  UnsignedIntAllocator,
  Double3Array,                 // _p_std__arrayT_double_3_t
  Double4Array,                 // _p_std__arrayT_double_4_t (no class)
  Double9Array,                 // _p_std__arrayT_double_9_t
  InvalidArgument,              // _p_std__invalid_argument
  ResidueLess,
  UIntLess,
  ResidueDoubleMap,             // _p_std__mapT_Quorvelan__Residue_double_t
  UIntDoubleMap,                // _p_std__mapT_unsigned_int_double_t
  ScatteringFactorEntryVector,  // _p_std__vectorT_Quorvelan__ScatteringFactorEntry_t
  SymOpVector,                  // _p_std__vectorT_Quorvelan__SymOp_t
  DoubleVector,                 // _p_std__vectorT_double_t
  UnsignedIntVector,            // _p_std__vectorT_unsigned_int_t
  SwigPyIterator,               // _p_swig__SwigPyIterator
  UnsignedChar,
  UnsignedInt,
  UnsignedLongLong,
  UnsignedShort,
  ValueTypeName,                // _p_value_type
};
constexpr size_t kRecordCount = 51;

// The record this module uses for `r` (after resolution, possibly a peer's).
TypeRecord* record(Rec r);

// This module's table header (tests of the ring and the probe module use it).
TableHeader& module_table();

// The last readable name of a record ("Quorvelan::UnitCell *"), its mangled
// name when it has none, "unknown" for no record.
const char* plain_name(const TypeRecord* record);

// The equivalence entry of `expected` that admits `actual`, or null.
EquivalenceEntry* find_admitting_entry(TypeRecord* expected, TypeRecord* actual);

// Binary search of one table by mangled name.
TypeRecord* find_in_table(const TableHeader& table, const char* mangled_name);

// Type query by readable name (or mangled name) over the whole ring, with
// the process-wide cache; null when not found.
TypeRecord* query_type(const char* name);

}  // namespace runtime
}  // namespace Quorvelan
