// Python bindings of the toolkit stand-in: one extension module,
// openeye._oetoolkit, with its proxy openeye.oetoolkit; the packages
// openeye.oechem and openeye.oegrid re-export its names.
//
// Atoms and bonds live inside their molecule: every Python handle to one
// keeps the molecule alive (attribute `_parent`), and the molecule keeps
// deleted atoms allocated, so no handle can reach freed memory. Residue
// records come back as copies for the same reason.
%module(package="openeye") oetoolkit

// Not wrapped on purpose: the iterators' operator++ and the friend
// declaration of OEAtomSetResidue inside OEAtomBase (the function itself is).
#pragma SWIG nowarn=383,503

%{
#include <algorithm>  // std::copy
#include <new>        // std::bad_alloc
#include <stdexcept>  // std::exception
#include <vector>     // staged grid values

#include "oechem.h"
#include "oesystem.h"
%}

%include <std_string.i>

// A C++ exception becomes a Python exception instead of ending the process.
%exception {
  try {
    $action
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    SWIG_fail;
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_ValueError, e.what());
    SWIG_fail;
  }
}

// ---- system layer: predicates and the scalar grid -------------------------

// Iterators stay native: Python gets lists instead.
%ignore OESystem::OEIter;
%ignore OESystem::OEIterBase;
%rename(__call__) operator();
%ignore OESystem::OEUnaryPredicate::CreateCopy;
%ignore OESystem::OEScalarGrid::operator=;

%include "oesystem.h"

namespace OEChem {
class OEAtomBase;
}
%template(OEUnaryAtomPred) OESystem::OEUnaryPredicate<OEChem::OEAtomBase>;

%extend OESystem::OEScalarGrid {
  // All values in flat order, x fastest.
  PyObject* GetValues() const {
    const unsigned int size = $self->GetSize();
    const float* values = $self->GetValues();
    PyObject* list = PyList_New(size);
    if (!list) return NULL;
    for (unsigned int i = 0; i < size; ++i) {
      PyObject* item = PyFloat_FromDouble(values[i]);
      if (!item) {
        Py_DECREF(list);
        return NULL;
      }
      PyList_SET_ITEM(list, i, item);
    }
    return list;
  }

  // Replaces all values from a sequence of GetSize() numbers, flat order;
  // on any error the grid is left unchanged.
  PyObject* SetValues(PyObject* values) {
    PyObject* seq = PySequence_Fast(values, "SetValues expects a sequence of numbers");
    if (!seq) return NULL;
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
    if (n != static_cast<Py_ssize_t>($self->GetSize())) {
      PyErr_Format(PyExc_ValueError, "SetValues expects %u values, got %zd", $self->GetSize(), n);
      Py_DECREF(seq);
      return NULL;
    }
    std::vector<float> staged(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      const double v = PyFloat_AsDouble(PySequence_Fast_GET_ITEM(seq, i));
      if (v == -1.0 && PyErr_Occurred()) {
        Py_DECREF(seq);
        return NULL;
      }
      staged[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    Py_DECREF(seq);
    std::copy(staged.begin(), staged.end(), $self->GetValues());
    Py_RETURN_NONE;
  }
}

// ---- chemistry layer ------------------------------------------------------

%nodefaultdtor OEChem::OEAtomBase;
%nodefaultdtor OEChem::OEBondBase;
%ignore OEChem::OEAtomBase::~OEAtomBase;
%ignore OEChem::OEAtomBase::GetParent;
%ignore OEChem::OEUnaryAtomPred;
// Residue records are handed out as copies (see OEAtomGetResidue below).
%ignore OEChem::OEAtomGetResidue;

%include "oechem.h"

%rename(OEAtomGetResidue) OEAtomGetResidueCopy;
%newobject OEAtomGetResidueCopy;
%inline %{
OEChem::OEResidue* OEAtomGetResidueCopy(const OEChem::OEAtomBase* atom) {
  return new OEChem::OEResidue(OEChem::OEAtomGetResidue(atom));
}
%}

%extend OEChem::OEMolBase {
  OEChem::OEAtomBase* _AtomAt(unsigned int i) const {
    const std::vector<OEChem::OEAtomBase*>& atoms = $self->AtomList();
    return i < atoms.size() ? atoms[i] : NULL;
  }

  // The atom's coordinates as (x, y, z); (0, 0, 0) when it has none.
  PyObject* GetCoords(const OEChem::OEAtomBase* atom) const {
    float xyz[3];
    $self->GetCoords(atom, xyz);
    return Py_BuildValue("(ddd)", static_cast<double>(xyz[0]), static_cast<double>(xyz[1]),
                         static_cast<double>(xyz[2]));
  }

  bool _SetCoords(const OEChem::OEAtomBase* atom, double x, double y, double z) {
    const float xyz[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return $self->SetCoords(atom, xyz);
  }

  %pythoncode %{
    def SetCoords(self, atom, xyz):
        """Sets the atom's coordinates from a sequence (x, y, z)."""
        x, y, z = xyz
        return self._SetCoords(atom, x, y, z)

    def GetAtoms(self):
        """The live atoms, in molecule order."""
        return [_keep_molecule(self._AtomAt(i), self) for i in range(self.NumAtoms())]
  %}
}

%extend OEChem::OEAtomBase {
  unsigned int _NumBonds() const {
    unsigned int n = 0;
    for (OESystem::OEIter<OEChem::OEBondBase> bond = $self->GetBonds(); bond; ++bond) ++n;
    return n;
  }

  OEChem::OEBondBase* _BondAt(unsigned int i) const {
    for (OESystem::OEIter<OEChem::OEBondBase> bond = $self->GetBonds(); bond; ++bond)
      if (i-- == 0) return &*bond;
    return NULL;
  }

  %pythoncode %{
    def GetBonds(self):
        """The atom's bonds, in creation order."""
        mol = getattr(self, "_parent", None)
        return [_keep_molecule(self._BondAt(i), mol) for i in range(self._NumBonds())]
  %}
}

%pythoncode %{
def _keep_molecule(handle, mol):
    """Ties an atom or bond handle to the molecule that holds it."""
    if handle is not None:
        handle._parent = mol
    return handle


def _keeping_molecule(method, molecule_of):
    def wrapper(self, *args):
        return _keep_molecule(method(self, *args), molecule_of(self))
    wrapper.__name__ = method.__name__
    wrapper.__doc__ = method.__doc__
    return wrapper


def _native_address(self):
    return int(self.this)


def _same_native(self, other):
    if not isinstance(other, type(self)):
        return NotImplemented
    return _native_address(self) == _native_address(other)


for _name in ("NewAtom", "NewBond"):
    setattr(OEMolBase, _name, _keeping_molecule(getattr(OEMolBase, _name), lambda mol: mol))
for _name in ("GetBgn", "GetEnd", "GetNbr"):
    setattr(OEBondBase, _name,
            _keeping_molecule(getattr(OEBondBase, _name), lambda bond: getattr(bond, "_parent", None)))
# Two handles of one atom (or bond) compare equal.
for _cls in (OEAtomBase, OEBondBase):
    _cls.__eq__ = _same_native
    _cls.__hash__ = lambda self: hash(_native_address(self))
del _name, _cls
%}
