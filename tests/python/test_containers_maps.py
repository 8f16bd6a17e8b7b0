"""UIntDoubleMap and ResidueDoubleMap: lookups, writes, the erase forms, swap,
keys/values/items/asdict, positions and the conversion from dicts. Shared
behaviour runs on both classes, with keys made from small ints."""
import pytest

import _quorvelan as Q
from expected_messages import no_match
import proxies as P


def residue(i):
    return P.Residue("ALA", i, "A")


class Kind:
    def __init__(self, name, make, read, native):
        self.name, self.make, self.read, self.native = name, make, read, native
        self.cls = getattr(P, name)

    def new(self, pairs):
        return self.cls({self.make(k): v for k, v in pairs.items()})

    def keys(self, m):
        return [self.read(k) for k in m.keys()]

    def __repr__(self):
        return self.name


KINDS = [
    Kind("UIntDoubleMap", int, int, "std::map< unsigned int,double >"),
    Kind("ResidueDoubleMap", residue, lambda r: r.number, "std::map< Quorvelan::Residue,double >"),
]


@pytest.fixture(params=KINDS, ids=repr)
def kind(request):
    return request.param


def test_empty_and_from_dict(kind):
    m = kind.cls()
    assert (len(m), bool(m), m.empty(), m.keys(), m.asdict()) == (0, False, True, [], {})
    m = kind.new({2: 0.5, 1: 1.5})
    assert kind.keys(m) == [1, 2] and m.values() == [1.5, 0.5]
    assert [(kind.read(k), v) for k, v in m.items()] == [(1, 1.5), (2, 0.5)]
    assert {kind.read(k): v for k, v in m.asdict().items()} == {1: 1.5, 2: 0.5}
    copy = kind.cls(m)
    copy[kind.make(3)] = 3.0
    assert len(m) == 2 and len(copy) == 3


def test_construction_refusals(kind):
    n = kind.native
    less = "std::less< unsigned int >" if kind.name == "UIntDoubleMap" else "std::less< Quorvelan::Residue >"
    expected = no_match(f"new_{kind.name}", f"{n}::map({less} const &)", f"{n}::map()", f"{n}::map({n} const &)")
    for bad in ([(kind.make(1), 1.5)], iter([(kind.make(1), 1.5)]), {kind.make(1): "x"}):
        with pytest.raises(TypeError) as err:
            kind.cls(bad)
        assert str(err.value) == expected
    with pytest.raises(TypeError, match=f"^invalid null reference in method 'new_{kind.name}', argument 1 of type "
                                        f"'{n} const &'$"):
        kind.cls(None)


def test_dict_subclass_items_is_used():
    class Reordered(dict):
        def items(self):
            return [(2, 2.0), (1, 1.0), (2, 9.0)]

    m = P.UIntDoubleMap(Reordered())
    assert m.asdict() == {1: 1.0, 2: 2.0}  # the first occurrence of a key wins

    class Broken(dict):
        def items(self):
            return 5

    with pytest.raises(TypeError, match=r"\.items\(\) didn't return a sequence!"):
        P.UIntDoubleMap(Broken())


def test_residue_keys_compare_by_members():
    m = P.ResidueDoubleMap()
    m[P.Residue("GLY", 5, "B", "A")] = 1.0
    assert m[P.Residue("GLY", 5, "B", "A")] == 1.0 and P.Residue("GLY", 5, "B", "A") in m
    for r, v in [(P.Residue("ALA", 9, "A"), 2.0), (P.Residue("ALA", 5, "B", " "), 3.0),
                 (P.Residue("TRP", 5, "B", "A"), 4.0)]:
        m[r] = v
    assert [(r.chain, r.number, r.insert_code, r.name) for r in m.keys()] == [
        ("A", 9, " ", "ALA"), ("B", 5, " ", "ALA"), ("B", 5, "A", "GLY"), ("B", 5, "A", "TRP")]
    key = m.keys()[0]
    key.number = 100
    assert m.keys()[0].number == 9  # keys come out as copies
    two = P.ResidueDoubleMap({P.Residue("ALA", 1, "A"): 1.0})
    assert len(two) == 1


def test_lookups_and_writes(kind):
    m = kind.new({1: 1.5})
    one, two = kind.make(1), kind.make(2)
    assert m[one] == 1.5
    for op in (lambda: m[two], lambda: m.__delitem__(two)):
        with pytest.raises(IndexError, match="^key not found$"):
            op()
    m.__setitem__(two)  # the one-argument form removes, silently when absent
    assert (m.count(one), m.has_key(one), one in m, two in m) == (1, True, True, False)
    assert m.erase(two) == 0 and m.erase(one) == 1 and m.count(one) == 0
    m[kind.make(3)] = 7
    m[kind.make(3)] = 8.5
    assert m.values() == [8.5] and type(m.values()[0]) is float


def test_uint_keys():
    m = P.UIntDoubleMap()
    m[True] = 1.0
    m[2**32 - 1] = 2.0
    assert m.keys() == [1, 2**32 - 1]
    for bad in ({"key": 2**32}, {"key": -1}, {"key": 1.0}, {"key": 1, "value": "x"}):
        with pytest.raises(TypeError, match="^Wrong number or type of arguments for overloaded function "
                                            "'UIntDoubleMap___setitem__'"):
            m.__setitem__(bad["key"], bad.get("value", 1.0))
    text = "in method 'UIntDoubleMap___contains__', argument 2 of type 'std::map< unsigned int,double >::key_type'"
    with pytest.raises(OverflowError) as err:
        m.__contains__(-1)
    assert str(err.value) == text
    with pytest.raises(OverflowError, match="^in method 'UIntDoubleMap___getitem__'"):
        m[-1]
    with pytest.raises(TypeError, match="^in method 'UIntDoubleMap_has_key', argument 2 of type "):
        m.has_key(1.5)


def test_residue_key_refusals():
    m = P.ResidueDoubleMap()
    text = ("in method 'ResidueDoubleMap___getitem__', argument 2 of type "
            "'std::map< Quorvelan::Residue,double >::key_type const &'")
    with pytest.raises(TypeError) as err:
        m[("ALA", 1, "A", " ")]
    assert str(err.value) == text
    with pytest.raises(TypeError) as err:
        m[None]
    assert str(err.value) == "invalid null reference " + text


def test_positions(kind):
    m = kind.new({1: 1.0, 2: 2.0, 3: 3.0})
    found = m.find(kind.make(2)).value()
    assert (kind.read(found[0]), found[1]) == (2, 2.0)
    assert m.find(kind.make(9)) == m.end()
    assert m.lower_bound(kind.make(2)).value()[1] == 2.0 and m.upper_bound(kind.make(2)).value()[1] == 3.0
    assert m.rbegin().value()[1] == 3.0 and m.end().previous()[1] == 3.0
    m.erase(m.find(kind.make(2)))
    assert kind.keys(m) == [1, 3]
    m.erase(m.key_iterator())
    assert kind.keys(m) == [3]
    m.erase(m.begin(), m.end())
    assert len(m) == 0


def test_erase_refusals(kind):
    m, other = kind.new({1: 1.0, 2: 2.0}), kind.new({1: 1.0})
    n = kind.native
    key_text = f"{n}::key_type const &"
    with pytest.raises(TypeError) as err:
        m.erase(m.rbegin())
    assert str(err.value) == no_match(f"{kind.name}_erase", f"{n}::erase({key_text})", f"{n}::erase({n}::iterator)",
                                      f"{n}::erase({n}::iterator,{n}::iterator)")
    with pytest.raises(IndexError, match="^iterator out of range$"):
        m.erase(m.end())
    with pytest.raises(ValueError, match="^iterator belongs to another container$"):
        m.erase(other.begin())
    with pytest.raises(ValueError, match="^invalid iterator range$"):
        m.erase(m.end(), m.begin())
    gone = m.find(kind.make(1))
    del m[kind.make(1)]
    with pytest.raises(IndexError, match="^iterator entry was removed$"):
        m.erase(gone)
    with pytest.raises(TypeError, match=f"^in method '{kind.name}_swap', argument 2 of type '{n} &'$"):
        m.swap({})
    assert kind.keys(m) == [2] and kind.keys(other) == [1]


def test_swap_and_clear(kind):
    a, b = kind.new({1: 1.0}), kind.new({2: 2.0})
    a.swap(b)
    assert (kind.keys(a), kind.keys(b)) == ([2], [1])
    a.swap(a)
    assert kind.keys(a) == [2]
    a.clear()
    assert len(a) == 0


def test_container_argument_must_be_wrapped(kind):
    with pytest.raises(TypeError, match=f"^in method '{kind.name}___setitem__', argument 1 of type "
                                        f"'{kind.native} \\*'$"):
        getattr(Q, f"{kind.name}___setitem__")({}, kind.make(1), 1.0)


def test_iterators_yield_in_key_order():
    m = P.ResidueDoubleMap({residue(2): 2.0, residue(1): 1.0})
    assert [(r.number, v) for r, v in m.iterator()] == [(1, 1.0), (2, 2.0)]
    assert [r.number for r in m.key_iterator()] == [1, 2]
    assert list(m.value_iterator()) == [1.0, 2.0]
    assert m.key_iterator() == m.value_iterator() == m.iterator() == m.begin()


def test_views_of_a_score_result_write_through():
    result = P.DensityScoreResult()
    view = result.by_atom
    view[7] = 0.5
    assert result.by_atom.asdict() == {7: 0.5}
    assert "atoms=1" in result.ToString()


def test_get_allocator_is_a_bare_pointer_object(kind):
    assert type(kind.cls().get_allocator()).__name__ == "SwigPyObject"
