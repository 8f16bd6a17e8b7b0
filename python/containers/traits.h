// The eight container classes, each a record of its types and texts. The
// class templates (vector_class.h, array_class.h, map_class.h) and the
// conversions (conversions.h) are written once over these records.
#pragma once

#include <array>   // std::array
#include <map>     // std::map
#include <vector>  // std::vector

#include "bind/methods.h"           // Group
#include "quorvelan/residue.h"      // Residue
#include "quorvelan/scattering.h"   // ScatteringFactorEntry
#include "quorvelan/symop.h"        // SymOp
#include "runtime/type_records.h"   // Rec

namespace Quorvelan {
namespace containers {

using runtime::Rec;

// native: the type as messages name it; long_form: with its allocator, as
// sequence parameters name it; query: the readable name by which the
// conversions find the container's type record.
struct DoubleVectorTraits {
  using Element = double;
  using Container = std::vector<double>;
  // rec is the record of the container type itself, and allocator_rec is the record that
  // get_allocator's result carries. Vector records need both, because VectorClass reads
  // Traits::rec and Traits::allocator_rec.
  static constexpr Rec rec = Rec::DoubleVector;
  static constexpr Rec allocator_rec = Rec::DoubleAllocator;
  static constexpr bind::Group group = bind::Group::DoubleVector;
  static constexpr const char* python_name = "DoubleVector";
  // VectorClass builds every signature text on this prefix. For example, its difference text
  // becomes "std::vector< double >::difference_type".
  static constexpr const char* native = "std::vector< double >";
  // VectorClass uses long_form only for the sequence parameter of __setitem__ and __setslice__.
  // The copy constructor's parameter is built from native instead.
  static constexpr const char* long_form = "std::vector< double,std::allocator< double > >";
  // The spacing here differs from native and long_form: there is no space after the first "<", and
  // it ends in " *". So each text is written out as it stands rather than derived from the others.
  static constexpr const char* query = "std::vector<double,std::allocator< double > > *";
};

// unsigned int is arithmetic, so VectorClass returns elements of this vector as plain values and
// never detaches views for it.
struct UnsignedIntVectorTraits {
  using Element = unsigned int;
  using Container = std::vector<unsigned int>;
  static constexpr Rec rec = Rec::UnsignedIntVector;
  static constexpr Rec allocator_rec = Rec::UnsignedIntAllocator;
  static constexpr bind::Group group = bind::Group::UnsignedIntVector;
  static constexpr const char* python_name = "UnsignedIntVector";
  static constexpr const char* native = "std::vector< unsigned int >";
  static constexpr const char* long_form = "std::vector< unsigned int,std::allocator< unsigned int > >";
  static constexpr const char* query = "std::vector<unsigned int,std::allocator< unsigned int > > *";
};

// Only the records whose element is a class type (SymOp, ScatteringFactorEntry) carry element_rec.
// For these, VectorClass hands out views into storage instead of copies.
struct SymOpVectorTraits {
  using Element = SymOp;
  using Container = std::vector<SymOp>;
  static constexpr Rec rec = Rec::SymOpVector;
  static constexpr Rec element_rec = Rec::SymOp;
  static constexpr Rec allocator_rec = Rec::SymOpAllocator;
  static constexpr bind::Group group = bind::Group::SymOpVector;
  static constexpr const char* python_name = "SymOpVector";
  static constexpr const char* native = "std::vector< Quorvelan::SymOp >";
  static constexpr const char* long_form =
      "std::vector< Quorvelan::SymOp,std::allocator< Quorvelan::SymOp > >";
  // The element type is spelled with its namespace here as well, so this text and native name the
  // same type in the same words.
  static constexpr const char* query =
      "std::vector<Quorvelan::SymOp,std::allocator< Quorvelan::SymOp > > *";
};

// This record has the same shape as SymOpVectorTraits, and views are handed out for its elements
// too.
struct ScatteringFactorEntryVectorTraits {
  using Element = ScatteringFactorEntry;
  using Container = std::vector<ScatteringFactorEntry>;
  static constexpr Rec rec = Rec::ScatteringFactorEntryVector;
  static constexpr Rec element_rec = Rec::ScatteringFactorEntry;
  static constexpr Rec allocator_rec = Rec::ScatteringFactorEntryAllocator;
  static constexpr bind::Group group = bind::Group::ScatteringFactorEntryVector;
  static constexpr const char* python_name = "ScatteringFactorEntryVector";
  static constexpr const char* native = "std::vector< Quorvelan::ScatteringFactorEntry >";
  static constexpr const char* long_form =
      "std::vector< Quorvelan::ScatteringFactorEntry,std::allocator< Quorvelan::ScatteringFactorEntry > >";
  static constexpr const char* query =
      "std::vector<Quorvelan::ScatteringFactorEntry,std::allocator< Quorvelan::ScatteringFactorEntry > > *";
};

// Records for std::array have no allocator_rec and no long_form, since std::array takes no
// allocator parameter. VectorClass's Texts need long_form, so these records cannot be used with
// it.
struct Double3ArrayTraits {
  using Element = double;
  using Container = std::array<double, 3>;
  static constexpr Rec rec = Rec::Double3Array;
  static constexpr bind::Group group = bind::Group::Double3Array;
  static constexpr const char* python_name = "Double3Array";
  static constexpr const char* native = "std::array< double,3 >";
  // Unlike the vector queries, this one has no allocator inside the brackets.
  static constexpr const char* query = "std::array<double,3 > *";
};

// This record is the same as Double3ArrayTraits apart from the length 9 in the type and its texts.
struct Double9ArrayTraits {
  using Element = double;
  using Container = std::array<double, 9>;
  static constexpr Rec rec = Rec::Double9Array;
  static constexpr bind::Group group = bind::Group::Double9Array;
  static constexpr const char* python_name = "Double9Array";
  static constexpr const char* native = "std::array< double,9 >";
  static constexpr const char* query = "std::array<double,9 > *";
};

// pair_name: the text of a fill's element error.
struct UIntDoubleMapTraits {
  using Key = unsigned int;
  using Container = std::map<unsigned int, double>;
  // less_rec is the record of the comparator type that comparator names. key_rec appears only
  // where the key is a class type, so this record has none for unsigned int.
  static constexpr Rec rec = Rec::UIntDoubleMap;
  static constexpr Rec less_rec = Rec::UIntLess;
  static constexpr Rec allocator_rec = Rec::UIntDoublePairAllocator;
  static constexpr bind::Group group = bind::Group::UIntDoubleMap;
  static constexpr const char* python_name = "UIntDoubleMap";
  static constexpr const char* native = "std::map< unsigned int,double >";
  static constexpr const char* comparator = "std::less< unsigned int >";
  // The query spells out the full map type, including the comparator and an allocator of pairs
  // whose key is const.
  static constexpr const char* query =
      "std::map<unsigned int,double,std::less< unsigned int >,std::allocator< std::pair< unsigned int const,double > > > *";
  // Unlike the pair inside query, this text has no const on the key.
  static constexpr const char* pair_name = "std::pair<unsigned int,double >";
};

// Residue is a class type, so this record also has key_rec, which unsigned int keys lack.
struct ResidueDoubleMapTraits {
  using Key = Residue;
  using Container = std::map<Residue, double>;
  static constexpr Rec rec = Rec::ResidueDoubleMap;
  static constexpr Rec key_rec = Rec::Residue;
  static constexpr Rec less_rec = Rec::ResidueLess;
  static constexpr Rec allocator_rec = Rec::ResidueDoublePairAllocator;
  static constexpr bind::Group group = bind::Group::ResidueDoubleMap;
  static constexpr const char* python_name = "ResidueDoubleMap";
  static constexpr const char* native = "std::map< Quorvelan::Residue,double >";
  static constexpr const char* comparator = "std::less< Quorvelan::Residue >";
  static constexpr const char* query =
      "std::map<Quorvelan::Residue,double,std::less< Quorvelan::Residue >,std::allocator< std::pair< Quorvelan::Residue const,double > > > *";
  static constexpr const char* pair_name = "std::pair<Quorvelan::Residue,double >";
};

}  // namespace containers
}  // namespace Quorvelan
