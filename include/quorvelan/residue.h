// Residue identity: the key of every per-residue score, read from an atom's
// residue record and ordered by chain, number, insertion code, then name.
#pragma once

#include <string>  // std::string

namespace OEChem {
class OEAtomBase;
}

namespace Quorvelan {

struct Residue {
  std::string name;
  int number = 0;
  std::string chain;
  std::string insert_code;

  Residue() = default;
  Residue(std::string name, int number, std::string chain, std::string insert_code = " ");

  bool operator==(const Residue& other) const;
  bool operator!=(const Residue& other) const { return !(*this == other); }
  bool operator<(const Residue& other) const;

  static Residue FromAtom(const OEChem::OEAtomBase& atom);
  // "name:number:insert_code:chain"
  std::string ToString() const;
};

}  // namespace Quorvelan
