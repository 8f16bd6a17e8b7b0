// Molecules, atoms, bonds, residue records and radii of the toolkit stand-in.
#include "oechem.h"

#include <algorithm>  // std::find, std::remove

namespace OEChem {

namespace {

// Iterates a snapshot of pointers, optionally filtered by an owned predicate.
template <class T>
class VectorIter : public OESystem::OEIterBase<T> {
 public:
  VectorIter(std::vector<T*> items, OESystem::OEUnaryPredicate<T>* pred)
      : items_(std::move(items)), pred_(pred) {
    Skip();
  }
  bool IsValid() const override { return pos_ < items_.size(); }
  T* Target() const override { return IsValid() ? items_[pos_] : nullptr; }
  void Next() override {
    ++pos_;
    Skip();
  }

 private:
  void Skip() {
    while (pred_ && pos_ < items_.size() && !(*pred_)(*items_[pos_])) ++pos_;
  }
  std::vector<T*> items_;
  std::unique_ptr<OESystem::OEUnaryPredicate<T>> pred_;
  size_t pos_ = 0;
};

const OEResidue& DefaultResidue() {
  static const OEResidue record;
  return record;
}

}  // namespace

OEAtomBase::~OEAtomBase() = default;

OESystem::OEIter<OEBondBase> OEAtomBase::GetBonds() const {
  return OESystem::OEIter<OEBondBase>(new VectorIter<OEBondBase>(bonds_, nullptr));
}

OEMolBase::~OEMolBase() {
  for (OEBondBase* b : bonds_) delete b;
  for (OEBondBase* b : deleted_bonds_) delete b;
  for (OEAtomBase* a : atoms_) delete a;
  for (OEAtomBase* a : deleted_atoms_) delete a;
}

OEGraphMol::~OEGraphMol() = default;

OEAtomBase* OEMolBase::NewAtom(unsigned int atomic_num) {
  auto* atom = new OEAtomBase(this, next_atom_idx_++, atomic_num);
  atoms_.push_back(atom);
  return atom;
}

OEBondBase* OEMolBase::NewBond(OEAtomBase* a, OEAtomBase* b) {
  if (!a || !b || a == b || a->parent_ != this || b->parent_ != this) return nullptr;
  auto* bond = new OEBondBase(next_bond_idx_++, a, b);
  bonds_.push_back(bond);
  a->bonds_.push_back(bond);
  b->bonds_.push_back(bond);
  return bond;
}

bool OEMolBase::DeleteAtom(OEAtomBase* atom) {
  auto it = std::find(atoms_.begin(), atoms_.end(), atom);
  if (it == atoms_.end()) return false;
  for (OEBondBase* bond : atom->bonds_) {
    OEAtomBase* other = bond->GetNbr(atom);
    other->bonds_.erase(std::remove(other->bonds_.begin(), other->bonds_.end(), bond),
                        other->bonds_.end());
    bonds_.erase(std::remove(bonds_.begin(), bonds_.end(), bond), bonds_.end());
    deleted_bonds_.push_back(bond);
  }
  atom->bonds_.clear();
  coords_.erase(atom->GetIdx());
  atoms_.erase(it);
  atom->parent_ = nullptr;
  deleted_atoms_.push_back(atom);
  return true;
}

bool OEMolBase::GetCoords(const OEAtomBase* atom, float* xyz) const {
  auto it = atom && atom->GetParent() == this ? coords_.find(atom->GetIdx()) : coords_.end();
  if (it == coords_.end()) {
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    return false;
  }
  std::copy(it->second.begin(), it->second.end(), xyz);
  return true;
}

bool OEMolBase::SetCoords(const OEAtomBase* atom, const float* xyz) {
  if (!atom || atom->GetParent() != this) return false;
  coords_[atom->GetIdx()] = {xyz[0], xyz[1], xyz[2]};
  return true;
}

OESystem::OEIter<OEAtomBase> OEMolBase::GetAtoms() const {
  return OESystem::OEIter<OEAtomBase>(new VectorIter<OEAtomBase>(atoms_, nullptr));
}

OESystem::OEIter<OEAtomBase> OEMolBase::GetAtoms(
    const OESystem::OEUnaryPredicate<OEAtomBase>& pred) const {
  return OESystem::OEIter<OEAtomBase>(new VectorIter<OEAtomBase>(atoms_, pred.CreateCopy()));
}

const OEResidue& OEAtomGetResidue(const OEAtomBase* atom) {
  return atom && atom->residue_ ? *atom->residue_ : DefaultResidue();
}

bool OEAtomSetResidue(OEAtomBase* atom, const OEResidue& res) {
  if (!atom) return false;
  atom->residue_ = std::make_unique<OEResidue>(res);
  return true;
}

double OEElementRadius(unsigned int atomic_num) {
  switch (atomic_num) {
    case 0: return 0.0;
    case 1: return 1.2;
    case 2: return 1.4;
    case 3: return 1.82;
    case 6: return 1.7;
    case 7: return 1.55;
    case 8: return 1.52;
    case 9: return 1.47;
    case 10: return 1.54;
    case 11: return 2.27;
    case 12: return 1.73;
    case 14: return 2.1;
    case 15: return 1.8;
    case 16: return 1.8;
    case 17: return 1.75;
    case 18: return 1.88;
    case 19: return 2.75;
    case 28: return 1.63;
    case 29: return 1.4;
    case 30: return 1.39;
    case 31: return 1.87;
    case 33: return 1.85;
    case 34: return 1.9;
    case 35: return 1.85;
    case 36: return 2.02;
    case 47: return 1.72;
    case 48: return 1.58;
    case 50: return 2.17;
    case 52: return 2.06;
    case 53: return 1.98;
    case 54: return 2.16;
    case 79: return 1.66;
    case 80: return 1.55;
    case 82: return 2.02;
    default: return 2.0;
  }
}

void OEAssignRadii(OEMolBase& mol) {
  for (OESystem::OEIter<OEAtomBase> atom = mol.GetAtoms(); atom; ++atom)
    atom->SetRadius(OEElementRadius(atom->GetAtomicNum()));
}

}  // namespace OEChem
