// Flat functions of the crystallographic value types: UnitCell, SymOp and
// Residue (constructors, member accessors, methods and comparisons).
#include <array>   // std::array
#include <string>  // std::string

#include "bind/bind.h"               // wrappers, descriptors, results
#include "containers/arguments.h"    // Double9ArrayValue, Double3ArrayValue
#include "fields.h"                  // field accessors, member views, comparisons
#include "interop/interop.h"         // interop::Atom
#include "quorvelan/residue.h"       // Residue
#include "quorvelan/symop.h"         // SymOp
#include "quorvelan/unit_cell.h"     // UnitCell

namespace Quorvelan {
namespace {

using runtime::Rec;
using Array3 = std::array<double, 3>;
using Array9 = std::array<double, 9>;

// ---------------------------------------------------------------- UnitCell

const bind::Object<UnitCell> kCell{Rec::UnitCell, "Quorvelan::UnitCell *"};
// The const descriptor serves every read-only entry: the matrices, the point conversions, Volume,
// ToString and the left side of the comparisons.
const bind::Object<const UnitCell> kConstCell{Rec::UnitCell, "Quorvelan::UnitCell const *"};
// Setters take the cell through this pointer descriptor, so None converts to a null object and
// fields::set then stores nothing.
const bind::Pointer<UnitCell> kCellOrNone{Rec::UnitCell, "Quorvelan::UnitCell *"};
// The right-hand side of `__eq__` and `__ne__`; a None or a wrong class here is a TypeError, which
// fields::compare turns into NotImplemented.
const bind::Reference<const UnitCell> kCellRef{Rec::UnitCell, "Quorvelan::UnitCell const &"};

// One instantiation per double member gives the six lengths and angles their setters. The value is
// converted by bind::Double before it is stored.
template <double UnitCell::*Member>
PyObject* cell_set(bind::Call c) {
  return fields::set(c, kCellOrNone, bind::Double, Member);
}
// Getters read through the non-const descriptor kCell and return the member converted to a Python
// number.
template <double UnitCell::*Member>
PyObject* cell_get(bind::Call c) {
  return fields::get(c, kCell, Member);
}

// Matrices and points come back as tuples of copies, never views.
template <Array9 (UnitCell::*Matrix)() const>
PyObject* cell_matrix(bind::Call c) {
  // The Matrix pointer selects which 3x3 method runs. Its nine doubles are turned into a flat
  // tuple.
  return bind::one(c, kConstCell, [](const UnitCell& cell) { return bind::tuple_of((cell.*Matrix)()); });
}
// Shared by both directions of coordinate conversion: each takes three doubles and returns three.
template <Array3 (UnitCell::*Convert)(double, double, double) const>
PyObject* cell_point(bind::Call c) {
  // The argument tuple must hold the cell followed by x, y and z, four items in all.
  return bind::tuple(c, bind::params(kConstCell, bind::Double, bind::Double, bind::Double),
                     [](const UnitCell& cell, double x, double y, double z) {
                       return bind::tuple_of((cell.*Convert)(x, y, z));
                     });
}

// kTuple entries receive the whole argument tuple, while kOneObject entries receive a single
// object. The last entry attaches the class's init function.
const bind::Wrapper kUnitCell[] = {
    {"UnitCell_a_set", bind::kTuple, cell_set<&UnitCell::a>},
    {"UnitCell_a_get", bind::kOneObject, cell_get<&UnitCell::a>},
    {"UnitCell_b_set", bind::kTuple, cell_set<&UnitCell::b>},
    {"UnitCell_b_get", bind::kOneObject, cell_get<&UnitCell::b>},
    {"UnitCell_c_set", bind::kTuple, cell_set<&UnitCell::c>},
    {"UnitCell_c_get", bind::kOneObject, cell_get<&UnitCell::c>},
    {"UnitCell_alpha_set", bind::kTuple, cell_set<&UnitCell::alpha>},
    {"UnitCell_alpha_get", bind::kOneObject, cell_get<&UnitCell::alpha>},
    {"UnitCell_beta_set", bind::kTuple, cell_set<&UnitCell::beta>},
    {"UnitCell_beta_get", bind::kOneObject, cell_get<&UnitCell::beta>},
    {"UnitCell_gamma_set", bind::kTuple, cell_set<&UnitCell::gamma>},
    {"UnitCell_gamma_get", bind::kOneObject, cell_get<&UnitCell::gamma>},
    {"new_UnitCell", bind::kTuple, [](bind::Call c) {
       // Static, so the list is built on the first call only. It names the two constructor
       // signatures that dispatch is given alongside its forms.
       static const bind::Overloads kPrototypes{
           "Quorvelan::UnitCell::UnitCell()",
           "Quorvelan::UnitCell::UnitCell(double,double,double,double,double,double)"};
       // An empty argument tuple selects the default cell. Six numbers select the full form, e.g.
       // (10, 10, 10, 90, 90, 90).
       return bind::dispatch(
           c, kPrototypes,
           bind::form(bind::params(), [] { return bind::constructed(new UnitCell(), Rec::UnitCell); }),
           bind::form(bind::params(bind::Double, bind::Double, bind::Double, bind::Double, bind::Double,
                                   bind::Double),
                      [](double a, double b, double cc, double alpha, double beta, double gamma) {
                        // Named cc rather than c so it does not shadow the outer call parameter c.
                        return bind::constructed(new UnitCell(a, b, cc, alpha, beta, gamma), Rec::UnitCell);
                      }));
     }},
    {"UnitCell_Volume", bind::kOneObject, [](bind::Call c) {
       // Volume's double is returned as a Python float.
       return bind::one(c, kConstCell, [](const UnitCell& cell) { return cell.Volume(); });
     }},
    {"UnitCell_OrthogonalizationMatrix", bind::kOneObject, cell_matrix<&UnitCell::OrthogonalizationMatrix>},
    {"UnitCell_DeorthogonalizationMatrix", bind::kOneObject, cell_matrix<&UnitCell::DeorthogonalizationMatrix>},
    {"UnitCell_CartesianToFractional", bind::kTuple, cell_point<&UnitCell::CartesianToFractional>},
    {"UnitCell_FractionalToCartesian", bind::kTuple, cell_point<&UnitCell::FractionalToCartesian>},
    {"UnitCell_ToString", bind::kOneObject, [](bind::Call c) {
       return bind::one(c, kConstCell, [](const UnitCell& cell) { return cell.ToString(); });
     }},
    {"UnitCell___eq__", bind::kTuple, [](bind::Call c) {
       return fields::compare(c, kConstCell, kCellRef, [](const UnitCell& a, const UnitCell& b) { return a == b; });
     }},
    {"UnitCell___ne__", bind::kTuple, [](bind::Call c) {
       return fields::compare(c, kConstCell, kCellRef, [](const UnitCell& a, const UnitCell& b) { return a != b; });
     }},
    {"delete_UnitCell", bind::kOneObject, fields::destroy<kCellOrNone>},
    {"UnitCell_swigregister", bind::kOneObject, fields::register_class<Rec::UnitCell>},
    bind::attach_entry("UnitCell_swiginit"),
};
// Registers the UnitCell table under its group in the method table.
const bind::MethodGroup kUnitCellGroup(bind::Group::UnitCell, bind::methods<kUnitCell>());

// ---------------------------------------------------------------- SymOp

const bind::Object<SymOp> kOp{Rec::SymOp, "Quorvelan::SymOp *"};
// As for the cell, the const descriptor serves Apply, ToString and the left side of comparisons.
const bind::Object<const SymOp> kConstOp{Rec::SymOp, "Quorvelan::SymOp const *"};
const bind::Pointer<SymOp> kOpOrNone{Rec::SymOp, "Quorvelan::SymOp *"};
// The other operand of the comparisons. A TypeError here yields NotImplemented rather than an
// exception.
const bind::Reference<const SymOp> kOpRef{Rec::SymOp, "Quorvelan::SymOp const &"};
// The array setters copy from an array object only; None has nothing to
// copy and is refused with the argument's TypeError.
const bind::Object<const Array9> kRotationSource{Rec::Double9Array, "std::array< double,9 > *"};
// Both source descriptors are non-null objects, so a value is copied into R or t and no link to
// the source array remains.
const bind::Object<const Array3> kTranslationSource{Rec::Double3Array, "std::array< double,3 > *"};

// Wraps a SymOp as an owned Python object. Parse uses it for its single result, and ParseAll for
// each element of its tuple.
PyObject* symop_to_python(const SymOp& op) { return bind::owned_copy(op, Rec::SymOp); }

// The R and t getters return views that keep the parent SymOp alive, so writes through them change
// the operator itself.
const bind::Wrapper kSymOp[] = {
    {"SymOp_R_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kOpOrNone, kRotationSource, &SymOp::R); }},
    {"SymOp_R_get", bind::kOneObject, [](bind::Call c) { return fields::view(c, kOp, &SymOp::R, Rec::Double9Array); }},
    {"SymOp_t_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kOpOrNone, kTranslationSource, &SymOp::t); }},
    {"SymOp_t_get", bind::kOneObject, [](bind::Call c) { return fields::view(c, kOp, &SymOp::t, Rec::Double3Array); }},
    {"new_SymOp", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::SymOp::SymOp()",
           "Quorvelan::SymOp::SymOp(std::array< double,9 >,std::array< double,3 >)"};
       // The second form takes both arrays by value, so the new SymOp holds its own rotation and
       // translation.
       return bind::dispatch(
           c, kPrototypes,
           bind::form(bind::params(), [] { return bind::constructed(new SymOp(), Rec::SymOp); }),
           bind::form(bind::params(containers::Double9ArrayValue, containers::Double3ArrayValue),
                      [](const Array9& r, const Array3& t) { return bind::constructed(new SymOp(r, t), Rec::SymOp); }));
     }},
    {"SymOp_Apply", bind::kTuple, [](bind::Call c) {
       // Applies the operator to one point (x, y, z) and returns the transformed point as a
       // three-tuple.
       return bind::tuple(c, bind::params(kConstOp, bind::Double, bind::Double, bind::Double),
                          [](const SymOp& op, double x, double y, double z) { return bind::tuple_of(op.Apply(x, y, z)); });
     }},
    {"SymOp___eq__", bind::kTuple, [](bind::Call c) {
       return fields::compare(c, kConstOp, kOpRef, [](const SymOp& a, const SymOp& b) { return a == b; });
     }},
    {"SymOp___ne__", bind::kTuple, [](bind::Call c) {
       return fields::compare(c, kConstOp, kOpRef, [](const SymOp& a, const SymOp& b) { return a != b; });
     }},
    {"SymOp_Parse", bind::kOneObject, [](bind::Call c) {
       // The text arrives as a string reference, and the parsed operator is handed back as a new
       // owned object.
       return bind::one(c, bind::StringRef, [](const std::string& text) { return symop_to_python(SymOp::Parse(text)); });
     }},
    {"SymOp_ParseAll", bind::kOneObject, [](bind::Call c) {
       // ParseAll's sequence becomes a tuple, with each operator converted by symop_to_python.
       return bind::one(c, bind::StringRef,
                        [](const std::string& text) { return bind::tuple_of(SymOp::ParseAll(text), symop_to_python); });
     }},
    {"SymOp_ToString", bind::kOneObject, [](bind::Call c) {
       return bind::one(c, kConstOp, [](const SymOp& op) { return op.ToString(); });
     }},
    {"delete_SymOp", bind::kOneObject, fields::destroy<kOpOrNone>},
    {"SymOp_swigregister", bind::kOneObject, fields::register_class<Rec::SymOp>},
    bind::attach_entry("SymOp_swiginit"),
};
const bind::MethodGroup kSymOpGroup(bind::Group::SymOp, bind::methods<kSymOp>());

// ---------------------------------------------------------------- Residue

const bind::Object<Residue> kResidue{Rec::Residue, "Quorvelan::Residue *"};
const bind::Object<const Residue> kConstResidue{Rec::Residue, "Quorvelan::Residue const *"};
// Setters take this pointer descriptor, so a None residue stores nothing.
const bind::Pointer<Residue> kResidueOrNone{Rec::Residue, "Quorvelan::Residue *"};
const bind::Reference<const Residue> kResidueRef{Rec::Residue, "Quorvelan::Residue const &"};

// Serves the three string members (name, chain and insert_code). number needs its own setter
// because its value converts through bind::Int.
template <std::string Residue::*Member>
PyObject* residue_text_set(bind::Call c) {
  return fields::set(c, kResidueOrNone, bind::StringRef, Member);
}
// The member's type M is a separate parameter because the pointer-to-member parameter must name
// it. The same template therefore serves both the std::string members and the int member.
template <class M, M Residue::*Member>
PyObject* residue_get(bind::Call c) {
  return fields::get(c, kResidue, Member);
}

// Each field has a setter and a getter; then come the constructor, the comparisons, FromAtom,
// ToString, delete, register and init.
const bind::Wrapper kResidueWrappers[] = {
    {"Residue_name_set", bind::kTuple, residue_text_set<&Residue::name>},
    {"Residue_name_get", bind::kOneObject, residue_get<std::string, &Residue::name>},
    {"Residue_number_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kResidueOrNone, bind::Int, &Residue::number); }},
    {"Residue_number_get", bind::kOneObject, residue_get<int, &Residue::number>},
    {"Residue_chain_set", bind::kTuple, residue_text_set<&Residue::chain>},
    {"Residue_chain_get", bind::kOneObject, residue_get<std::string, &Residue::chain>},
    {"Residue_insert_code_set", bind::kTuple, residue_text_set<&Residue::insert_code>},
    {"Residue_insert_code_get", bind::kOneObject, residue_get<std::string, &Residue::insert_code>},
    {"new_Residue", bind::kTuple, [](bind::Call c) {
       // The prototypes list three signatures: the default, the four-argument form with
       // insert_code, and the three-argument form without it.
       static const bind::Overloads kPrototypes{
           "Quorvelan::Residue::Residue()",
           "Quorvelan::Residue::Residue(std::string,int,std::string,std::string)",
           "Quorvelan::Residue::Residue(std::string,int,std::string)"};
       // The dispatcher chooses by the arguments: none gives the default, three give name, number
       // and chain, and four add insert_code. The strings are taken as values.
       return bind::dispatch(
           c, kPrototypes,
           bind::form(bind::params(), [] { return bind::constructed(new Residue(), Rec::Residue); }),
           bind::form(bind::params(bind::StringValue, bind::Int, bind::StringValue),
                      [](const std::string& name, int number, const std::string& chain) {
                        return bind::constructed(new Residue(name, number, chain), Rec::Residue);
                      }),
           bind::form(bind::params(bind::StringValue, bind::Int, bind::StringValue, bind::StringValue),
                      [](const std::string& name, int number, const std::string& chain, const std::string& insert_code) {
                        return bind::constructed(new Residue(name, number, chain, insert_code), Rec::Residue);
                      }));
     }},
    {"Residue___eq__", bind::kTuple, [](bind::Call c) {
       return fields::compare(c, kConstResidue, kResidueRef, [](const Residue& a, const Residue& b) { return a == b; });
     }},
    {"Residue___ne__", bind::kTuple, [](bind::Call c) {
       return fields::compare(c, kConstResidue, kResidueRef, [](const Residue& a, const Residue& b) { return a != b; });
     }},
    {"Residue___lt__", bind::kTuple, [](bind::Call c) {
       // `__lt__` exposes Residue's own ordering, so residues can be sorted from Python.
       return fields::compare(c, kConstResidue, kResidueRef, [](const Residue& a, const Residue& b) { return a < b; });
     }},
    {"Residue_FromAtom", bind::kOneObject, [](bind::Call c) {
       // The atom argument passes through interop's atom conversion. Depending on the object, it
       // comes either from the shared type table or from the toolkit object's `this`.
       return bind::one(c, interop::Atom, [](const OEChem::OEAtomBase& atom) {
         // The Residue built from the atom is returned as a new owned object, independent of the
         // atom.
         return bind::owned_copy(Residue::FromAtom(atom), Rec::Residue);
       });
     }},
    {"Residue_ToString", bind::kOneObject, [](bind::Call c) {
       // The text from ToString comes back as a Python string.
       return bind::one(c, kConstResidue, [](const Residue& r) { return r.ToString(); });
     }},
    {"delete_Residue", bind::kOneObject, fields::destroy<kResidueOrNone>},
    {"Residue_swigregister", bind::kOneObject, fields::register_class<Rec::Residue>},
    bind::attach_entry("Residue_swiginit"),
};
// Registers the Residue table under its group, in the same way as UnitCell and SymOp.
const bind::MethodGroup kResidueGroup(bind::Group::Residue, bind::methods<kResidueWrappers>());

}  // namespace
}  // namespace Quorvelan
