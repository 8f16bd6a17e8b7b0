// The 51 type records of this module, their one-entry equivalence arrays
// and the table header, plus lookups over one table and over the ring.
#include "runtime/type_records.h"

#include <cstring>  // std::strcmp, std::strrchr

#include "runtime/state.h"  // type cache, published capsule name

namespace Quorvelan {
namespace runtime {
namespace {

// Pairs each record's mangled name with its "|"-separated readable names; kNames keeps these pairs
// in the order of Rec.
struct RecordName {
  const char* mangled;
  const char* readable;
};

// In the order of Rec, which is byte order of the mangled names.
constexpr RecordName kNames[kRecordCount] = {
    {"_p_OEChem__OEAtomBase", "OEChem::OEAtomBase *"},
    {"_p_OEChem__OEMolBase", "OEChem::OEMolBase *"},
    {"_p_OESystem__OEScalarGrid", "OESystem::OEScalarGrid *"},
    {"_p_OESystem__OEUnaryPredicateT_OEChem__OEAtomBase_t",
     "OESystem::OEUnaryPredicate< OEChem::OEAtomBase > *"},
    {"_p_Quorvelan__CoverageOptions", "Quorvelan::CoverageOptions *"},
    {"_p_Quorvelan__CromerMannCoeffs", "Quorvelan::CromerMannCoeffs *"},
    {"_p_Quorvelan__DensityCalculator", "Quorvelan::DensityCalculator *"},
    {"_p_Quorvelan__DensityScoreResult", "Quorvelan::DensityScoreResult *"},
    {"_p_Quorvelan__GridParams", "Quorvelan::GridParams *"},
    {"_p_Quorvelan__QScoreOptions", "Quorvelan::QScoreOptions *"},
    {"_p_Quorvelan__Residue", "std::map< Quorvelan::Residue,double >::key_type *|Quorvelan::Residue *"},
    {"_p_Quorvelan__RsccOptions", "Quorvelan::RsccOptions *"},
    {"_p_Quorvelan__RsrOptions", "Quorvelan::RsrOptions *"},
    {"_p_Quorvelan__ScatteringFactorEntry",
     "std::vector< Quorvelan::ScatteringFactorEntry >::value_type *|Quorvelan::ScatteringFactorEntry *"},
    {"_p_Quorvelan__SymOp", "std::vector< Quorvelan::SymOp >::value_type *|Quorvelan::SymOp *"},
    {"_p_Quorvelan__UnitCell", "Quorvelan::UnitCell *"},
    {"_p_allocator_type", "allocator_type *"},
    {"_p_char", "char *"},
    {"_p_difference_type", "difference_type *"},
    {"_p_int", "int32_t *|int_fast16_t *|int_fast32_t *|int_least32_t *|intptr_t *|int *"},
    {"_p_key_type", "key_type *"},
    {"_p_long_long", "int64_t *|int_fast64_t *|int_least64_t *|intmax_t *|long long *"},
    {"_p_mapped_type", "mapped_type *"},
    {"_p_p_PyObject", "PyObject **"},
    {"_p_short", "int16_t *|int_least16_t *|short *"},
    {"_p_signed_char", "int8_t *|int_fast8_t *|int_least8_t *|signed char *"},
    {"_p_size_type", "size_type *"},
    {"_p_std__allocatorT_Quorvelan__ScatteringFactorEntry_t",
     "std::vector< Quorvelan::ScatteringFactorEntry >::allocator_type *|"
     "std::allocator< Quorvelan::ScatteringFactorEntry > *"},
    {"_p_std__allocatorT_Quorvelan__SymOp_t",
     "std::vector< Quorvelan::SymOp >::allocator_type *|std::allocator< Quorvelan::SymOp > *"},
    {"_p_std__allocatorT_double_t", "std::vector< double >::allocator_type *|std::allocator< double > *"},
    {"_p_std__allocatorT_std__pairT_Quorvelan__Residue_const_double_t_t",
     "std::map< Quorvelan::Residue,double >::allocator_type *|"
     "std::allocator< std::pair< Quorvelan::Residue const,double > > *"},
    {"_p_std__allocatorT_std__pairT_unsigned_int_const_double_t_t",
     "std::map< unsigned int,double >::allocator_type *|"
     "std::allocator< std::pair< unsigned int const,double > > *"},
    {"_p_std__allocatorT_unsigned_int_t",
     "std::vector< unsigned int >::allocator_type *|std::allocator< unsigned int > *"},
    {"_p_std__arrayT_double_3_t", "std::array< double,3 > *"},
    {"_p_std__arrayT_double_4_t", "std::array< double,4 > *"},
    {"_p_std__arrayT_double_9_t", "std::array< double,9 > *"},
    {"_p_std__invalid_argument", "std::invalid_argument *"},
    {"_p_std__lessT_Quorvelan__Residue_t", "std::less< Quorvelan::Residue > *"},
    {"_p_std__lessT_unsigned_int_t", "std::less< unsigned int > *"},
    {"_p_std__mapT_Quorvelan__Residue_double_t",
     "std::map< Quorvelan::Residue,double,std::less< Quorvelan::Residue >,"
     "std::allocator< std::pair< Quorvelan::Residue const,double > > > *|"
     "std::map< Quorvelan::Residue,double > *"},
    {"_p_std__mapT_unsigned_int_double_t",
     "std::map< unsigned int,double,std::less< unsigned int >,"
     "std::allocator< std::pair< unsigned int const,double > > > *|"
     "std::map< unsigned int,double > *"},
    {"_p_std__vectorT_Quorvelan__ScatteringFactorEntry_t",
     "std::vector< Quorvelan::ScatteringFactorEntry,std::allocator< Quorvelan::ScatteringFactorEntry > > *|"
     "std::vector< Quorvelan::ScatteringFactorEntry > *"},
    {"_p_std__vectorT_Quorvelan__SymOp_t",
     "std::vector< Quorvelan::SymOp,std::allocator< Quorvelan::SymOp > > *|"
     "std::vector< Quorvelan::SymOp > *"},
    {"_p_std__vectorT_double_t", "std::vector< double,std::allocator< double > > *|std::vector< double > *"},
    {"_p_std__vectorT_unsigned_int_t",
     "std::vector< unsigned int,std::allocator< unsigned int > > *|std::vector< unsigned int > *"},
    {"_p_swig__SwigPyIterator", "swig::SwigPyIterator *"},
    {"_p_unsigned_char", "uint8_t *|uint_fast8_t *|uint_least8_t *|unsigned char *"},
    {"_p_unsigned_int",
     "uint32_t *|uint_fast16_t *|uint_fast32_t *|uint_least32_t *|uintptr_t *|unsigned int *"},
    {"_p_unsigned_long_long", "uint64_t *|uint_fast64_t *|uint_least64_t *|uintmax_t *|unsigned long long *"},
    {"_p_unsigned_short", "uint16_t *|uint_least16_t *|unsigned short *"},
    {"_p_value_type", "value_type *"},
};

// Byte-wise comparison usable at compile time, so the table order can be checked by static_assert
// without calling std::strcmp.
constexpr int compare(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  // Casting to unsigned char ranks bytes the same way std::strcmp does, so this order matches the
  // one the binary search in find_in_table relies on.
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}
// True only when each mangled name is strictly greater than the one before it, so a duplicate name
// also fails the check.
constexpr bool sorted() {
  for (size_t i = 1; i < kRecordCount; ++i)
    if (compare(kNames[i - 1].mangled, kNames[i].mangled) >= 0)
      return false;
  return true;
}
// Any insertion out of order stops the build, which keeps find_in_table's binary search valid for
// this table.
static_assert(sorted(), "records must be in byte order of their mangled names");
// Samples the first, last and a middle Rec value against kNames, so a Rec list that drifts from
// the table order does not compile.
static_assert(compare(kNames[static_cast<int>(Rec::SwigPyIterator)].mangled, "_p_swig__SwigPyIterator") == 0 &&
                  compare(kNames[static_cast<int>(Rec::ValueTypeName)].mangled, "_p_value_type") == 0 &&
                  compare(kNames[static_cast<int>(Rec::UnitCell)].mangled, "_p_Quorvelan__UnitCell") == 0,
              "Rec follows the table order");

// Writable storage: peers link their equivalence arrays onto our records and
// rewrite our heads' `next`.
struct Storage {
  // The records themselves, one per Rec value and at the same index.
  TypeRecord records[kRecordCount];
  // equivalents[i] is the single-entry array that records[i] starts with; peers may link further
  // arrays after it.
  EquivalenceEntry equivalents[kRecordCount];  // one array of one entry per record
  // Fixed pointers to this module's own records, kept even when resolved[i] later points at a
  // peer's record.
  TypeRecord* initial[kRecordCount];
  EquivalenceEntry* initial_equivalents[kRecordCount];
  // One slot longer than the record count so the list stays null-terminated.
  TypeRecord* resolved[kRecordCount + 1];
  TableHeader header;

  // Builds the initial state: each record admits only itself, and the header forms a ring of one
  // table.
  Storage() {
    for (size_t i = 0; i < kRecordCount; ++i) {
      // The down_cast and class_data fields start null and owns_class_data starts at 0, so class
      // data appears only after registration.
      records[i] = TypeRecord{kNames[i].mangled, kNames[i].readable, nullptr, &equivalents[i], nullptr, 0};
      // Entry 0 is the head of its array; a last_index of 0 means the array has no further
      // entries, and a null next means no array follows it.
      equivalents[i] = EquivalenceEntry{&records[i], nullptr, nullptr, 0};
      initial[i] = &records[i];
      initial_equivalents[i] = &equivalents[i];
      // Before resolution each slot holds this module's own record.
      resolved[i] = &records[i];
    }
    resolved[kRecordCount] = nullptr;
    // next pointing at the header itself closes the ring on its own until a peer's table is linked
    // in.
    header = TableHeader{resolved, kRecordCount, &header, initial, initial_equivalents, nullptr};
  }
};

// A function-local static, so every caller sees one Storage whose pointers into itself stay valid
// for the life of the process.
Storage& storage() {
  static Storage s;  // constructed at load: plain data, no Python
  return s;
}
// Calling storage() during static initialization builds the table when the library loads, before
// any Python call can reach record() or module_table().
const Storage& kLoaded = storage();

// Compares a query with one "|"-separated alternative, ignoring blanks.
bool same_name_ignoring_blanks(const char* query, const char* begin, const char* end) {
  // Blanks are skipped on both sides, so "Quorvelan::UnitCell*" matches the alternative
  // "Quorvelan::UnitCell *".
  const char* q = query;
  const char* n = begin;
  for (;;) {
    while (*q == ' ')
      ++q;
    while (n < end && *n == ' ')
      ++n;
    // A match needs both strings to run out at the same point; if only one ends, the names differ
    // in length.
    if (!*q || n == end)
      return !*q && n == end;
    if (*q != *n)
      return false;
    ++q;
    ++n;
  }
}

// Tests the query against each alternative of a record, for example "int32_t *" through "int *"
// for _p_int.
bool has_readable_name(const TypeRecord* record, const char* query) {
  const char* names = record->readable_names;
  if (!names)
    return false;
  for (const char* begin = names;;) {
    const char* end = std::strchr(begin, '|');
    // The last alternative has no "|" after it, so it runs to the terminating null.
    if (!end)
      end = begin + std::strlen(begin);
    if (same_name_ignoring_blanks(query, begin, end))
      return true;
    // If the span just tested ran to the end of the string, there are no alternatives left.
    if (!*end)
      return false;
    begin = end + 1;
  }
}

// The table published in the capsule, or null (clearing any import error).
TableHeader* published_table() {
  // Saves any exception already pending, so a failed import can neither replace it nor be reported
  // in its place.
  PyObject* type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  auto* table = static_cast<TableHeader*>(PyCapsule_Import(kCapsuleName, 0));
  // Discards an error from an unpublished capsule; the null result alone tells the caller.
  PyErr_Clear();
  PyErr_Restore(type, value, traceback);
  return table;
}

}  // namespace

// After resolution this may be a peer's record for the same mangled name, not the one at
// storage().records[r].
TypeRecord* record(Rec r) { return storage().resolved[static_cast<int>(r)]; }

TableHeader& module_table() { return storage().header; }

// Takes the text after the last "|": "std::vector< Quorvelan::SymOp >::value_type
// *|Quorvelan::SymOp *" gives "Quorvelan::SymOp *".
const char* plain_name(const TypeRecord* record) {
  if (!record)
    return "unknown";
  if (!record->readable_names)
    return record->mangled_name;
  const char* last = std::strrchr(record->readable_names, '|');
  return last ? last + 1 : record->readable_names;
}

// Walks every equivalence array linked from expected, following head->next from one array to the
// next, and scans entries 0 to last_index of each; only heads are followed as links.
EquivalenceEntry* find_admitting_entry(TypeRecord* expected, TypeRecord* actual) {
  if (!expected || !actual)
    return nullptr;
  for (EquivalenceEntry* head = expected->equivalents; head; head = head->next) {
    for (unsigned int i = 0; i <= head->last_index; ++i)
      if (head[i].admitted == actual)
        return &head[i];
  }
  return nullptr;
}

// The search is only correct because each table keeps its records in strcmp order of their mangled
// names.
TypeRecord* find_in_table(const TableHeader& table, const char* mangled_name) {
  size_t lo = 0, hi = table.count;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    // A null resolved slot falls back to the table's own initial record, which has the same
    // mangled name.
    TypeRecord* candidate = table.resolved[mid] ? table.resolved[mid] : table.initial[mid];
    int c = std::strcmp(mangled_name, candidate->mangled_name);
    if (c == 0)
      return candidate;
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// Looks in the cache first, then by mangled name around the whole ring, then by readable name
// around the ring; the first hit wins.
TypeRecord* query_type(const char* name) {
  State& s = state();
  if (s.type_cache) {
    // A miss returns null without setting an error, so nothing has to be cleared before the search
    // goes on.
    PyObject* cached = PyDict_GetItemString(s.type_cache, name);  // borrowed, no error
    if (cached)
      return static_cast<TypeRecord*>(PyCapsule_GetPointer(cached, nullptr));
  }
  // With no published capsule there is no ring to search, and the miss is not cached.
  TableHeader* first = published_table();
  if (!first)
    return nullptr;
  TypeRecord* found = nullptr;
  TableHeader* table = first;
  // Starts at the published table and stops after one pass: a null next or a return to the first
  // table ends the walk.
  do {
    found = find_in_table(*table, name);
    table = table->next;
  } while (!found && table && table != first);
  // Runs only when no mangled name matched, so "Quorvelan::UnitCell *" is found through readable
  // names after failing as a mangled name.
  for (table = first; !found;) {
    for (size_t i = 0; i < table->count && !found; ++i) {
      TypeRecord* candidate = table->resolved[i] ? table->resolved[i] : table->initial[i];
      if (has_readable_name(candidate, name))
        found = candidate;
    }
    table = table->next;
    if (!table || table == first)
      break;
  }
  // Caches the hit under the query text as given; a failed store is cleared and the record is
  // still returned.
  if (found && s.type_cache) {
    PyObject* capsule = PyCapsule_New(found, nullptr, nullptr);
    if (!capsule || PyDict_SetItemString(s.type_cache, name, capsule) < 0)
      PyErr_Clear();
    // The dictionary holds its own reference after the store, so this one is released either way.
    Py_XDECREF(capsule);
  }
  return found;
}

}  // namespace runtime
}  // namespace Quorvelan
