"""The four vector classes, table-driven: every behaviour runs on DoubleVector,
UnsignedIntVector, SymOpVector and ScatteringFactorEntryVector alike, with
elements made from small ints and read back as ints."""
import gc
import itertools

import pytest

import _quorvelan as Q
from expected_messages import no_match
import proxies as P


def symop(i):
    return P.SymOp([1, 0, 0, 0, 1, 0, 0, 0, 1], [i, 0, 0])


def entry(i):
    e = P.ScatteringFactorEntry()
    e.atomic_number = i
    return e


class Kind:
    def __init__(self, name, make, read):
        self.name, self.make, self.read = name, make, read
        self.cls = getattr(P, name)
        self.native = {
            "DoubleVector": "std::vector< double >",
            "UnsignedIntVector": "std::vector< unsigned int >",
            "SymOpVector": "std::vector< Quorvelan::SymOp >",
            "ScatteringFactorEntryVector": "std::vector< Quorvelan::ScatteringFactorEntry >",
        }[name]

    def new(self, ints):
        return self.cls([self.make(i) for i in ints])

    def ints(self, v):
        return [self.read(x) for x in v]

    def fn(self, method):
        return getattr(Q, f"{self.name}_{method}")

    def __repr__(self):
        return self.name


KINDS = [
    Kind("DoubleVector", float, int),
    Kind("UnsignedIntVector", int, int),
    Kind("SymOpVector", symop, lambda op: int(op.t[0])),
    Kind("ScatteringFactorEntryVector", entry, lambda e: e.atomic_number),
]
CLASS_KINDS = KINDS[2:]


@pytest.fixture(params=KINDS, ids=repr)
def kind(request):
    return request.param


# ---- construction and size --------------------------------------------------

def test_constructors(kind):
    empty = kind.cls()
    assert (len(empty), bool(empty), empty.empty()) == (0, False, True)
    assert kind.ints(kind.cls(3)) == [0, 0, 0]
    assert kind.ints(kind.cls(2, kind.make(5))) == [5, 5]
    assert kind.ints(kind.new([1, 2])) == [1, 2]
    assert kind.ints(kind.cls(True)) == [0]  # a bool is a count
    copy = kind.cls(kind.new([4]))
    assert kind.ints(copy) == [4] and (len(copy), bool(copy), copy.empty()) == (1, True, False)


def test_default_elements_are_identity_and_zero():
    op = P.SymOpVector(1)[0]
    assert list(op.R) == [1, 0, 0, 0, 1, 0, 0, 0, 1] and list(op.t) == [0, 0, 0]
    e = P.ScatteringFactorEntryVector(1)[0]
    assert (e.atomic_number, e.formal_charge, e.coeffs.c) == (0, 0, 0.0)


def test_constructor_no_match(kind):
    n = kind.native
    with pytest.raises(TypeError) as err:
        kind.cls(-1)
    assert str(err.value) == no_match(
        f"new_{kind.name}", f"{n}::vector()", f"{n}::vector({n} const &)", f"{n}::vector({n}::size_type)",
        f"{n}::vector({n}::size_type,{n}::value_type const &)")


def test_one_shot_iterable_reaches_the_case_whole(kind):
    # The dispatcher's check leaves a generator to the case, which reads it once.
    assert kind.ints(kind.cls(kind.make(i) for i in range(3))) == [0, 1, 2]
    v = kind.new([0, 1, 2])
    v[0:2] = (kind.make(i) for i in (7, 8))
    assert kind.ints(v) == [7, 8, 2]
    with pytest.raises(TypeError, match=f"^in method 'new_{kind.name}', argument 1 of type"):
        kind.cls(x for x in [kind.make(1), "not an element"])


# ---- indexing -----------------------------------------------------------------

def test_index_read_write_delete(kind):
    v = kind.new([0, 1, 2])
    assert [kind.read(v[i]) for i in (-3, -1, 0, 2)] == [0, 2, 0, 2]
    v[-1] = kind.make(7)
    assert kind.ints(v) == [0, 1, 7]
    del v[0]
    assert kind.ints(v) == [1, 7]


@pytest.mark.parametrize("ints,index", [([0, 1, 2], 3), ([0, 1, 2], -4), ([], 0), ([], -1)])
def test_index_out_of_range(kind, ints, index):
    v = kind.new(ints)
    for op in (lambda: v[index], lambda: v.__setitem__(index, kind.make(1)), lambda: v.__delitem__(index)):
        with pytest.raises(IndexError, match="^index out of range$"):
            op()
    assert kind.ints(v) == ints


def test_pop_and_ends(kind):
    v = kind.new([1, 2])
    assert kind.read(v.pop()) == 2 and kind.ints(v) == [1]
    v.append(kind.make(3))
    v.push_back(kind.make(4))
    assert (kind.read(v.front()), kind.read(v.back())) == (1, 4)
    v.pop_back()
    assert kind.ints(v) == [1, 3]


def test_empty_container_errors(kind):
    v = kind.cls()
    with pytest.raises(IndexError, match="^pop from empty container$"):
        v.pop()
    for method in ("front", "back", "pop_back"):
        with pytest.raises(IndexError):
            getattr(v, method)()
    assert len(v) == 0


# ---- slices: the rules of a Python list, on every class ------------------------

BOUNDS = [None, -10**30, -7, -2, -1, 0, 1, 3, 5, 7, 10**30]
STEPS = [None, 1, 2, 3, -1, -2, -3, 10**30, -10**30]
SLICES = [slice(*s) for s in itertools.product(BOUNDS, BOUNDS, STEPS)]


def test_slice_reads_match_list(kind):
    base = list(range(5))
    v = kind.new(base)
    for s in SLICES:
        assert kind.ints(v[s]) == base[s], s
    assert kind.ints(v) == base


def test_slice_deletions_match_list(kind):
    for s in SLICES[::3]:
        base, v = list(range(5)), kind.new(range(5))
        del base[s]
        del v[s]
        assert kind.ints(v) == base, s
        v, base = kind.new(range(5)), list(range(5))
        v.__setitem__(s)  # the one-argument form deletes too
        del base[s]
        assert kind.ints(v) == base, s


@pytest.mark.parametrize("length", [0, 1, 3])
def test_slice_assignments_match_list(kind, length):
    source = [9 - i for i in range(length)]
    for s in SLICES[::2]:
        base, v = list(range(5)), kind.new(range(5))
        try:
            base[s] = source
        except ValueError as expected:
            with pytest.raises(ValueError) as err:
                v[s] = kind.new(source)
            assert str(err.value) == str(expected)
            assert kind.ints(v) == list(range(5))
            continue
        v[s] = [kind.make(i) for i in source]
        assert kind.ints(v) == base, s


def test_slice_examples(kind):
    def fresh():
        return kind.new(range(5))
    v = fresh()
    v[1:3] = kind.new([9])
    assert kind.ints(v) == [0, 9, 3, 4]
    v = fresh()
    v[10:] = kind.new([5])
    assert kind.ints(v) == [0, 1, 2, 3, 4, 5]
    v = fresh()
    with pytest.raises(ValueError, match="^attempt to assign sequence of size 0 to extended slice of size 3$"):
        v[4:1:-1] = kind.cls()
    empty = kind.cls()
    assert kind.ints(empty[::-1]) == [] and kind.ints(empty[0:]) == []
    empty[0:0] = kind.new([1])
    assert kind.ints(empty) == [1]


def test_slice_step_zero(kind):
    v = kind.new(range(5))
    for op in (lambda: v[::0], lambda: v.__setitem__(slice(None, None, 0), kind.cls()),
               lambda: v.__setitem__(slice(None, None, 0)), lambda: v.__delitem__(slice(None, None, 0))):
        with pytest.raises(ValueError, match="^slice step cannot be zero$"):
            op()
    assert kind.ints(v) == list(range(5))


def test_slice_bounds_must_be_integers(kind):
    v = kind.new(range(5))
    with pytest.raises(TypeError):
        v[1.5:]
    assert kind.ints(v[True:]) == [1, 2, 3, 4]


def test_raw_slices_clamp_negative_bounds(kind):
    v = kind.new(range(5))
    assert kind.ints(v.__getslice__(-2, 5)) == [0, 1, 2, 3, 4]
    assert kind.ints(v.__getslice__(5, 9)) == []
    v.__delslice__(3, 1)
    assert kind.ints(v) == [0, 1, 2, 3, 4]
    v.__setslice__(1, 3)
    assert kind.ints(v) == [0, 3, 4]
    v.__setslice__(-5, 1, kind.new([7, 8]))
    assert kind.ints(v) == [7, 8, 3, 4]
    v.__delslice__(-1, 1)
    assert kind.ints(v) == [8, 3, 4]
    with pytest.raises(OverflowError, match=f"^in method '{kind.name}___getslice__', argument 2 of type "
                                            rf"'{kind.native}::difference_type'$"):
        v.__getslice__(2**63, 1)


@pytest.mark.parametrize("s", [slice(None), slice(None, None, -1), slice(1, 4), slice(0, 0), slice(None, None, 2)])
def test_slice_assignment_from_itself(kind, s):
    base, v = list(range(5)), kind.new(range(5))
    try:
        base[s] = list(base)
    except ValueError:
        return
    v[s] = v
    assert kind.ints(v) == base


# ---- native vector operations ---------------------------------------------------

def test_insert_and_erase(kind):
    v = kind.new([1])
    it = v.insert(v.begin(), kind.make(7))
    assert kind.ints(v) == [7, 1] and kind.read(it.value()) == 7
    assert v.insert(v.end(), 2, kind.make(5)) is None
    assert kind.ints(v) == [7, 1, 5, 5]
    it = v.erase(v.begin())
    assert kind.ints(v) == [1, 5, 5] and kind.read(it.value()) == 1
    it = v.erase(v.begin() + 1, v.end())
    assert kind.ints(v) == [1] and it == v.end()
    v.erase(v.iterator())  # a closed iterator is a position too
    assert len(v) == 0


def test_erase_and_insert_refuse_bad_positions(kind):
    v, other = kind.new([1, 2]), kind.new([3])
    n = kind.native
    with pytest.raises(TypeError) as err:
        v.erase(v.rbegin())
    assert str(err.value) == no_match(f"{kind.name}_erase", f"{n}::erase({n}::iterator)",
                                      f"{n}::erase({n}::iterator,{n}::iterator)")
    with pytest.raises(IndexError, match="^iterator out of range$"):
        v.erase(v.end())
    with pytest.raises(ValueError, match="^iterator belongs to another container$"):
        v.erase(other.begin())
    with pytest.raises(ValueError, match="^iterator belongs to another container$"):
        v.insert(other.begin(), kind.make(0))
    with pytest.raises(ValueError, match="^invalid iterator range$"):
        v.erase(v.end(), v.begin())
    stale = v.end()
    v.pop_back()
    with pytest.raises(IndexError, match="^iterator out of range$"):
        v.insert(stale, kind.make(0))
    assert kind.ints(v) == [1] and kind.ints(other) == [3]


def test_resize_assign_reserve_clear(kind):
    v = kind.new([1, 2, 3])
    v.resize(1)
    assert kind.ints(v) == [1]
    v.resize(3, kind.make(9))
    assert kind.ints(v) == [1, 9, 9]
    v.assign(2, kind.make(4))
    assert kind.ints(v) == [4, 4]
    v.reserve(100)
    assert v.capacity() >= 100
    v.reserve(1)  # never shrinks
    capacity = v.capacity()
    v.clear()
    assert len(v) == 0 and v.capacity() == capacity


def test_count_errors(kind):
    v = kind.new([1])
    n = kind.native
    with pytest.raises(OverflowError, match=f"^in method '{kind.name}_reserve', argument 2 of type '{n}::size_type'$"):
        v.reserve(-1)
    with pytest.raises(TypeError) as err:
        v.resize(-1)
    assert str(err.value) == no_match(f"{kind.name}_resize", f"{n}::resize({n}::size_type)",
                                      f"{n}::resize({n}::size_type,{n}::value_type const &)")
    with pytest.raises(RuntimeError):  # beyond the largest vector: the standard library's error
        v.reserve(2**64 - 1)
    assert kind.ints(v) == [1]


def test_swap(kind):
    a, b = kind.new([1, 2]), kind.new([3])
    a.swap(b)
    assert (kind.ints(a), kind.ints(b)) == ([3], [1, 2])
    with pytest.raises(TypeError, match=f"^in method '{kind.name}_swap', argument 2 of type '{kind.native} &'$"):
        a.swap([kind.make(1)])
    with pytest.raises(TypeError, match="^invalid null reference"):
        a.swap(None)


def test_container_argument_must_be_wrapped(kind):
    # A dispatcher's check lets a list pass as the container; the case refuses it.
    with pytest.raises(TypeError, match=f"^in method '{kind.name}___getitem__', argument 1 of type "
                                        f"'{kind.native} const \\*'$"):
        kind.fn("__getitem__")([kind.make(1)], 0)
    with pytest.raises(TypeError, match=f"^in method '{kind.name}_size', argument 1 of type"):
        kind.fn("size")(None)


def test_get_allocator_is_a_bare_pointer_object(kind):
    allocator = kind.cls().get_allocator()
    assert type(allocator).__name__ == "SwigPyObject"
    assert "allocator" in repr(allocator)


# ---- element rules ----------------------------------------------------------------

def test_unsigned_int_elements():
    v = P.UnsignedIntVector()
    text = "in method 'UnsignedIntVector_append', argument 2 of type 'std::vector< unsigned int >::value_type'"
    for bad, error in [(-1, OverflowError), (2**32, OverflowError), (1.0, TypeError)]:
        with pytest.raises(error) as err:
            v.append(bad)
        assert str(err.value) == text
    v.append(True)
    v.append(2**32 - 1)
    assert list(v) == [1, 2**32 - 1]
    with pytest.raises(TypeError, match="^Wrong number or type of arguments for overloaded function "
                                        "'UnsignedIntVector___setitem__'"):
        v[0] = -1


def test_double_elements():
    v = P.DoubleVector([1, 2.5, True])
    assert list(v) == [1.0, 2.5, 1.0] and all(type(x) is float for x in v)
    with pytest.raises(TypeError, match="^in method 'DoubleVector_append', argument 2 of type "
                                        "'std::vector< double >::value_type'$"):
        v.append(10**400)
    with pytest.raises(TypeError):
        P.DoubleVector("12")


@pytest.mark.parametrize("kind", CLASS_KINDS, ids=repr)
def test_class_element_rules(kind):
    v = kind.cls()
    text = f"in method '{kind.name}_append', argument 2 of type '{kind.native}::value_type const &'"
    with pytest.raises(TypeError) as err:
        v.append(None)
    assert str(err.value) == "invalid null reference " + text
    with pytest.raises(TypeError) as err:
        v.append((1, 2))
    assert str(err.value) == text
    with pytest.raises(TypeError):
        kind.cls([kind.make(1), None])  # passes the check, fails the copy


@pytest.mark.parametrize("kind", CLASS_KINDS, ids=repr)
def test_elements_are_copied_in_and_out(kind):
    x = kind.make(1)
    v = kind.cls([x])
    v.append(x)
    if kind.name == "SymOpVector":
        x.t[0] = 5.0
    else:
        x.atomic_number = 5
    assert kind.ints(v) == [1, 1]
    popped = v.pop()
    iterated = next(iter(v))
    assert not hasattr(popped, "__swig_container") and not hasattr(iterated, "__swig_container")


# ---- bound views --------------------------------------------------------------------

@pytest.mark.parametrize("kind", CLASS_KINDS, ids=repr)
def test_bound_view_writes_through_and_keeps_container_alive(kind):
    v = kind.new([1, 2])
    view = v[0]
    assert view.__swig_container is v
    if kind.name == "SymOpVector":
        view.t[0] = 8.0
    else:
        view.atomic_number = 8
    assert kind.ints(v) == [8, 2]
    del v
    gc.collect()
    assert kind.read(view) == 8  # the container lives as long as the view


def test_symop_vector_view_member_view_writes_through():
    v = P.SymOpVector([symop(1)])
    t = v[0].t  # a view of a view: the translation inside the vector
    t[1] = 4.0
    assert v[0].t[1] == 4.0


@pytest.mark.parametrize("kind", CLASS_KINDS, ids=repr)
@pytest.mark.parametrize("change", [
    lambda v, k: v.append(k.make(9)),
    lambda v, k: v.reserve(1000),
    lambda v, k: v.clear(),
    lambda v, k: v.pop(),
    lambda v, k: v.pop_back(),
    lambda v, k: v.resize(0),
    lambda v, k: v.assign(3, k.make(0)),
    lambda v, k: v.insert(v.begin(), k.make(0)),
    lambda v, k: v.erase(v.begin()),
    lambda v, k: v.__delitem__(0),
    lambda v, k: v.__setitem__(slice(0, 1), k.cls()),
    lambda v, k: v.__delslice__(0, 1),
    lambda v, k: v.swap(k.cls()),
], ids=["append", "reserve", "clear", "pop", "pop_back", "resize", "assign", "insert", "erase", "delitem",
        "setslice", "delslice", "swap"])
def test_views_are_detached_when_elements_move(kind, change):
    v = kind.new([1, 2])
    views = [v[0], v.front(), v.back()]
    members = [views[0].t if kind.name == "SymOpVector" else views[0].coeffs]
    change(v, kind)
    for stale in views:
        with pytest.raises(TypeError):
            kind.read(stale)
    with pytest.raises(TypeError):
        members[0].__len__() if kind.name == "SymOpVector" else members[0].Evaluate(0.0)
    # Fresh views work again.
    if len(v):
        kind.read(v[0])


@pytest.mark.parametrize("kind", CLASS_KINDS, ids=repr)
def test_index_assignment_keeps_views(kind):
    v = kind.new([1, 2])
    view = v[1]
    v[1] = kind.make(6)
    assert kind.read(view) == 6


@pytest.mark.parametrize("kind", CLASS_KINDS, ids=repr)
def test_explicit_delete_detaches_views(kind):
    v = kind.new([1, 2])
    view = v[1]
    getattr(Q, f"delete_{kind.name}")(v)
    with pytest.raises(TypeError):
        kind.read(view)
    with pytest.raises(TypeError):
        len(v)
