// Test stand-in for the cheminformatics toolkit's chemistry layer: molecules,
// atoms, bonds, residue records, atom predicates and per-element radii.
// Atom indices are assigned at creation, never reused, and stay put when
// other atoms are deleted.
#pragma once

#include <map>     // per-atom coordinates and residue records
#include <memory>  // owned atoms and bonds
#include <string>  // residue names and chains
#include <vector>  // atom and bond lists

#include "oesystem.h"  // OEIter, OEUnaryPredicate

namespace OEChem {

class OEAtomBase;
class OEBondBase;
class OEMolBase;

// Residue record of an atom; an atom without one reads the default below.
class OEResidue {
 public:
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int GetResidueNumber() const { return number_; }
  void SetResidueNumber(int number) { number_ = number; }
  const std::string& GetChainID() const { return chain_; }
  void SetChainID(const std::string& chain) { chain_ = chain; }
  char GetInsertCode() const { return insert_; }
  void SetInsertCode(char code) { insert_ = code; }
  float GetBFactor() const { return bfactor_; }
  void SetBFactor(float b) { bfactor_ = b; }
  float GetOccupancy() const { return occupancy_; }
  void SetOccupancy(float q) { occupancy_ = q; }

 private:
  std::string name_ = "UNL";
  int number_ = 1;
  std::string chain_ = " ";
  char insert_ = ' ';
  float bfactor_ = 20.0f;
  float occupancy_ = 1.0f;
};

class OEAtomBase {
 public:
  virtual ~OEAtomBase();
  unsigned int GetIdx() const { return idx_; }
  unsigned int GetAtomicNum() const { return atomic_num_; }
  void SetAtomicNum(unsigned int z) { atomic_num_ = z; }
  int GetFormalCharge() const { return formal_charge_; }
  void SetFormalCharge(int q) { formal_charge_ = q; }
  double GetRadius() const { return radius_; }
  void SetRadius(double r) { radius_ = r; }
  OEMolBase* GetParent() const { return parent_; }
#ifndef SWIG
  // Bonds of this atom in creation order; the caller owns the iterator.
  OESystem::OEIter<OEBondBase> GetBonds() const;
#endif

 private:
  friend class OEMolBase;
  OEAtomBase(OEMolBase* parent, unsigned int idx, unsigned int atomic_num)
      : parent_(parent), idx_(idx), atomic_num_(atomic_num) {}
  OEMolBase* parent_;
  unsigned int idx_;
  unsigned int atomic_num_;
  int formal_charge_ = 0;
  double radius_ = 0.0;
  std::unique_ptr<OEResidue> residue_;
  std::vector<OEBondBase*> bonds_;
  friend const OEResidue& OEAtomGetResidue(const OEAtomBase* atom);
  friend bool OEAtomSetResidue(OEAtomBase* atom, const OEResidue& res);
};

class OEBondBase {
 public:
  OEAtomBase* GetBgn() const { return bgn_; }
  OEAtomBase* GetEnd() const { return end_; }
  // The other end of the bond from `atom`.
  OEAtomBase* GetNbr(const OEAtomBase* atom) const { return atom == bgn_ ? end_ : bgn_; }
  unsigned int GetIdx() const { return idx_; }

 private:
  friend class OEMolBase;
  OEBondBase(unsigned int idx, OEAtomBase* a, OEAtomBase* b) : idx_(idx), bgn_(a), end_(b) {}
  unsigned int idx_;
  OEAtomBase* bgn_;
  OEAtomBase* end_;
};

class OEMolBase {
 public:
  virtual ~OEMolBase();
  OEMolBase(const OEMolBase&) = delete;
  OEMolBase& operator=(const OEMolBase&) = delete;

  OEAtomBase* NewAtom(unsigned int atomic_num);
  OEBondBase* NewBond(OEAtomBase* a, OEAtomBase* b);
  // Detaches the atom and its bonds; they stay readable until the molecule
  // is destroyed, but belong to no molecule any more.
  bool DeleteAtom(OEAtomBase* atom);
  unsigned int NumAtoms() const { return static_cast<unsigned int>(atoms_.size()); }
  unsigned int NumBonds() const { return static_cast<unsigned int>(bonds_.size()); }

#ifndef SWIG
  // Coordinates are held in single precision; an atom without any (or of
  // another molecule) reads 0, 0, 0.
  bool GetCoords(const OEAtomBase* atom, float* xyz) const;
  bool SetCoords(const OEAtomBase* atom, const float* xyz);
  // Live atoms in molecule order; the caller owns the iterator.
  OESystem::OEIter<OEAtomBase> GetAtoms() const;
  // The same, filtered by a copy of `pred` that the iterator keeps.
  OESystem::OEIter<OEAtomBase> GetAtoms(const OESystem::OEUnaryPredicate<OEAtomBase>& pred) const;
  const std::vector<OEAtomBase*>& AtomList() const { return atoms_; }
#endif

 protected:
  OEMolBase() = default;

 private:
  std::vector<OEAtomBase*> atoms_;  // live atoms, molecule order, owned
  std::vector<OEBondBase*> bonds_;  // owned
  // Deleted atoms and bonds stay allocated until the molecule goes, so that
  // handles still held (by scripts or iterators) never point at freed memory.
  std::vector<OEAtomBase*> deleted_atoms_;
  std::vector<OEBondBase*> deleted_bonds_;
  std::map<unsigned int, std::vector<float>> coords_;
  unsigned int next_atom_idx_ = 0;
  unsigned int next_bond_idx_ = 0;
};

class OEGraphMol : public OEMolBase {
 public:
  OEGraphMol() = default;
  ~OEGraphMol() override;
};

// The atom's residue record, or the shared default record when it has none.
const OEResidue& OEAtomGetResidue(const OEAtomBase* atom);
bool OEAtomSetResidue(OEAtomBase* atom, const OEResidue& res);

// Sets every atom's radius from the per-element table (Bondi's van der Waals
// radii for the listed elements, 2.0 for the rest, 0 for atomic number 0).
void OEAssignRadii(OEMolBase& mol);
double OEElementRadius(unsigned int atomic_num);

using OEUnaryAtomPred = OESystem::OEUnaryPredicate<OEAtomBase>;

class OEIsHeavy : public OESystem::OEUnaryPredicate<OEAtomBase> {
 public:
  bool operator()(const OEAtomBase& atom) const override { return atom.GetAtomicNum() > 1; }
  OESystem::OEUnaryPredicate<OEAtomBase>* CreateCopy() const override { return new OEIsHeavy(*this); }
};

class OEHasAtomicNum : public OESystem::OEUnaryPredicate<OEAtomBase> {
 public:
  explicit OEHasAtomicNum(unsigned int z) : z_(z) {}
  bool operator()(const OEAtomBase& atom) const override { return atom.GetAtomicNum() == z_; }
  OESystem::OEUnaryPredicate<OEAtomBase>* CreateCopy() const override {
    return new OEHasAtomicNum(*this);
  }

 private:
  unsigned int z_;
};

class OEHasResidueNumber : public OESystem::OEUnaryPredicate<OEAtomBase> {
 public:
  explicit OEHasResidueNumber(int n) : n_(n) {}
  bool operator()(const OEAtomBase& atom) const override {
    return OEAtomGetResidue(&atom).GetResidueNumber() == n_;
  }
  OESystem::OEUnaryPredicate<OEAtomBase>* CreateCopy() const override {
    return new OEHasResidueNumber(*this);
  }

 private:
  int n_;
};

class OEHasAtomIdx : public OESystem::OEUnaryPredicate<OEAtomBase> {
 public:
  explicit OEHasAtomIdx(unsigned int idx) : idx_(idx) {}
  bool operator()(const OEAtomBase& atom) const override { return atom.GetIdx() == idx_; }
  OESystem::OEUnaryPredicate<OEAtomBase>* CreateCopy() const override {
    return new OEHasAtomIdx(*this);
  }

 private:
  unsigned int idx_;
};

class OENotAtom : public OESystem::OEUnaryPredicate<OEAtomBase> {
 public:
  explicit OENotAtom(const OESystem::OEUnaryPredicate<OEAtomBase>& pred)
      : pred_(pred.CreateCopy()) {}
  OENotAtom(const OENotAtom& other) : pred_(other.pred_->CreateCopy()) {}
  OENotAtom& operator=(const OENotAtom&) = delete;
  bool operator()(const OEAtomBase& atom) const override { return !(*pred_)(atom); }
  OESystem::OEUnaryPredicate<OEAtomBase>* CreateCopy() const override {
    return new OENotAtom(*this);
  }

 private:
  std::unique_ptr<OESystem::OEUnaryPredicate<OEAtomBase>> pred_;
};

}  // namespace OEChem
