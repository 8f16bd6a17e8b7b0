// Reads the coordinate section of a PDB file into a toolkit molecule, for
// tests and benchmarks: first model, first alternate location of each atom,
// residue records with B-factors and occupancies, and the CRYST1 cell.
#pragma once

#include <cctype>     // std::isspace, std::toupper
#include <cstdlib>    // std::strtod, std::strtol
#include <fstream>    // std::ifstream
#include <memory>     // std::unique_ptr
#include <stdexcept>  // std::runtime_error
#include <string>     // std::string

#include "oechem.h"  // OEChem::OEGraphMol, OEResidue

namespace quorvelan_test {

// The molecule is owned here. Without a CRYST1 record the cell keeps zero edges and right angles,
// and space_group stays empty.
struct PdbModel {
  std::unique_ptr<OEChem::OEGraphMol> mol;
  double cell[6] = {0, 0, 0, 90, 90, 90};  // a, b, c, alpha, beta, gamma
  std::string space_group;
};

// Takes up to `length` characters from column `first` (0-based) and trims spaces on both sides.
// Returns empty when the line ends before `first` or the field is all blanks. For example, "ATOM
// " in columns 0-5 gives "ATOM".
inline std::string pdb_field(const std::string& line, size_t first, size_t length) {
  if (first >= line.size()) return std::string();
  std::string s = line.substr(first, length);
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The table position plus one is the atomic number, and matching ignores case. "D" (deuterium)
// counts as hydrogen, and an unknown symbol gives 0.
inline unsigned int atomic_number_of(std::string symbol) {
  static const char* const kSymbols[] = {
      "H",  "HE", "LI", "BE", "B",  "C",  "N",  "O",  "F",  "NE", "NA", "MG", "AL", "SI", "P",
      "S",  "CL", "AR", "K",  "CA", "SC", "TI", "V",  "CR", "MN", "FE", "CO", "NI", "CU", "ZN",
      "GA", "GE", "AS", "SE", "BR", "KR", "RB", "SR", "Y",  "ZR", "NB", "MO", "TC", "RU", "RH",
      "PD", "AG", "CD", "IN", "SN", "SB", "TE", "I",  "XE", "CS", "BA", "LA", "CE", "PR", "ND",
      "PM", "SM", "EU", "GD", "TB", "DY", "HO", "ER", "TM", "YB", "LU", "HF", "TA", "W",  "RE",
      "OS", "IR", "PT", "AU", "HG", "TL", "PB", "BI", "PO", "AT", "RN", "FR", "RA", "AC", "TH",
      "PA", "U",  "NP", "PU", "AM", "CM", "BK", "CF"};
  for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (symbol == "D") return 1;
  for (unsigned int z = 0; z < sizeof(kSymbols) / sizeof(kSymbols[0]); ++z)
    if (symbol == kSymbols[z]) return z + 1;
  return 0;
}

inline PdbModel ReadPdb(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  PdbModel model;
  model.mol = std::make_unique<OEChem::OEGraphMol>();
  std::string line;
  while (std::getline(in, line)) {
    // Dropping a trailing carriage return keeps fields near the end of a CRLF line from picking it
    // up.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string record = pdb_field(line, 0, 6);
    // Reading stops at the first ENDMDL, so only atoms of the first model are read.
    if (record == "ENDMDL") break;
    if (record == "CRYST1") {
      // Edges sit in 9-character fields at columns 6, 15 and 24, and angles in 7-character fields
      // at 33, 40 and 47. An empty field parses as 0.
      for (int i = 0; i < 3; ++i) model.cell[i] = std::strtod(pdb_field(line, 6 + 9 * i, 9).c_str(), nullptr);
      for (int i = 0; i < 3; ++i) model.cell[3 + i] = std::strtod(pdb_field(line, 33 + 7 * i, 7).c_str(), nullptr);
      model.space_group = pdb_field(line, 55, 11);
      continue;
    }
    if (record != "ATOM" && record != "HETATM") continue;
    const char altloc = line.size() > 16 ? line[16] : ' ';
    // Only atoms with a blank or 'A' alternate location are kept, and a line too short to have the
    // column counts as blank.
    if (altloc != ' ' && altloc != 'A') continue;
    std::string element = pdb_field(line, 76, 2);
    // After skipping leading digits of the atom name, one letter is taken as the element; for
    // example, "1HB" gives "H".
    if (element.empty()) {  // old files: the element is the atom name's leading letters
      std::string name = pdb_field(line, 12, 4);
      size_t i = 0;
      while (i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]))) ++i;
      element = name.substr(i, 1);
    }
    OEChem::OEAtomBase* atom = model.mol->NewAtom(atomic_number_of(element));
    const std::string charge = pdb_field(line, 78, 2);
    // The charge is a digit followed by a sign, so "2-" gives -2; any field not exactly two
    // characters leaves the charge at 0.
    if (charge.size() == 2) {
      const int magnitude = charge[0] - '0';
      atom->SetFormalCharge(charge[1] == '-' ? -magnitude : magnitude);
    }
    // x, y and z sit in 8-character fields at columns 30, 38 and 46.
    const float xyz[3] = {std::strtof(pdb_field(line, 30, 8).c_str(), nullptr),
                          std::strtof(pdb_field(line, 38, 8).c_str(), nullptr),
                          std::strtof(pdb_field(line, 46, 8).c_str(), nullptr)};
    model.mol->SetCoords(atom, xyz);
    OEChem::OEResidue res;
    res.SetName(pdb_field(line, 17, 3));
    res.SetResidueNumber(static_cast<int>(std::strtol(pdb_field(line, 22, 4).c_str(), nullptr, 10)));
    res.SetChainID(line.size() > 21 ? std::string(1, line[21]) : std::string(" "));
    res.SetInsertCode(line.size() > 26 ? line[26] : ' ');
    const std::string occupancy = pdb_field(line, 54, 6);
    const std::string bfactor = pdb_field(line, 60, 6);
    // Occupancy and B-factor are set only when present; otherwise the residue record keeps its own
    // defaults.
    if (!occupancy.empty()) res.SetOccupancy(std::strtof(occupancy.c_str(), nullptr));
    if (!bfactor.empty()) res.SetBFactor(std::strtof(bfactor.c_str(), nullptr));
    OEChem::OEAtomSetResidue(atom, res);
  }
  return model;
}

}  // namespace quorvelan_test
