// Residue identity: construction from an atom's residue record, order, text.
#include "quorvelan/residue.h"

#include <cstring>  // strnlen
#include <tuple>    // std::tie
#include <utility>  // std::move

#include "oechem.h"  // OEAtomGetResidue

namespace Quorvelan {

Residue::Residue(std::string name, int number, std::string chain, std::string insert_code)
    : name(std::move(name)), number(number), chain(std::move(chain)),
      insert_code(std::move(insert_code)) {}

bool Residue::operator==(const Residue& other) const {
  return name == other.name && number == other.number && chain == other.chain &&
         insert_code == other.insert_code;
}

bool Residue::operator<(const Residue& other) const {
  return std::tie(chain, number, insert_code, name) <
         std::tie(other.chain, other.number, other.insert_code, other.name);
}

Residue Residue::FromAtom(const OEChem::OEAtomBase& atom) {
  const OEChem::OEResidue& record = OEChem::OEAtomGetResidue(&atom);
  const std::string& resname = record.GetName();
  // The record's name is a C text at heart: it ends at the first NUL.
  std::string name(resname.c_str(), strnlen(resname.c_str(), resname.size()));
  const std::string& chain = record.GetChainID();
  return Residue(std::move(name), record.GetResidueNumber(),
                 std::string(1, chain.empty() ? ' ' : chain[0]),
                 std::string(1, record.GetInsertCode()));
}

std::string Residue::ToString() const {
  return name + ":" + std::to_string(number) + ":" + insert_code + ":" + chain;
}

}  // namespace Quorvelan
