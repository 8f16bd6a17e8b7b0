"""SwigPyIterator: closed and open iterators over every container kind,
movement and its boundaries, distance and equality, the operator functions,
ownership of the objects that incr/advance/+= return, and use after the
container changed or died."""
import gc

import pytest

import _quorvelan as Q
from expected_messages import no_match
import proxies as P

# Three elements each; `value(i)` is what element i reads as.
CONTAINERS = {
    "DoubleVector": (lambda: P.DoubleVector([1.0, 2.0, 3.0]), lambda x: x),
    "UnsignedIntVector": (lambda: P.UnsignedIntVector([1, 2, 3]), lambda x: x),
    "SymOpVector": (lambda: P.SymOpVector([P.SymOp([1, 0, 0, 0, 1, 0, 0, 0, 1], [i, 0, 0]) for i in (1, 2, 3)]),
                    lambda op: op.t[0]),
    "Double3Array": (lambda: P.Double3Array([1, 2, 3]), lambda x: x),
    "UIntDoubleMap": (lambda: P.UIntDoubleMap({1: 1.0, 2: 2.0, 3: 3.0}), lambda kv: kv[1]),
    "ResidueDoubleMap": (lambda: P.ResidueDoubleMap({P.Residue("A", i, "A"): float(i) for i in (1, 2, 3)}),
                         lambda kv: kv[1]),
}


@pytest.fixture(params=sorted(CONTAINERS))
def made(request):
    make, read = CONTAINERS[request.param]
    return make(), read


def test_closed_iteration(made):
    c, read = made
    it = c.iterator()
    assert [read(it.next()) for _ in range(3)] == [1, 2, 3]
    for _ in range(2):
        with pytest.raises(StopIteration):
            it.next()
    with pytest.raises(StopIteration):
        it.value()
    assert read(it.previous()) == 3
    assert [read(x) for x in c] == [1, 2, 3]


def test_closed_boundaries(made):
    c, read = made
    it = c.iterator()
    with pytest.raises(StopIteration):
        it.decr()
    assert read(it.value()) == 1
    with pytest.raises(StopIteration):
        it.incr(5)
    with pytest.raises(StopIteration):
        it.value()
    assert read(it.previous()) == 3
    it = c.iterator()
    it.incr(3)
    with pytest.raises(StopIteration):
        it.incr()


def test_closed_over_empty_container():
    for c in (P.DoubleVector(), P.SymOpVector(), P.UIntDoubleMap(), P.ResidueDoubleMap()):
        it = c.iterator()
        for op in (it.value, it.next, it.incr, it.decr):
            with pytest.raises(StopIteration):
                op()


def test_zero_moves_and_copies(made):
    c, read = made
    it = c.iterator()
    it.next()
    for moved in (it.incr(0), it.decr(0), it.advance(0), it + 0):
        assert read(moved.value()) == 2
    back = it - 1
    assert read(back.value()) == 1 and read(it.value()) == 2
    with pytest.raises(StopIteration):
        back.previous()
    copy = it.copy()
    copy.decr()
    with pytest.raises(StopIteration):
        copy.decr()


def test_distance_and_equality(made):
    c, read = made
    a, b = c.begin(), c.begin()
    b.incr(2)
    assert (a.distance(b), b - a, a - b) == (2, 2, -2)
    assert a == c.iterator() and a != b and not (a != c.begin())
    assert c.end() - c.begin() == 3 and c.rend() - c.rbegin() == 3
    assert read(c.rbegin().value()) == 3 and read((c.rend() - 1).value()) == 1


def test_open_movement_both_ways(made):
    c, read = made
    it = c.begin()
    it.advance(2)
    assert read(it.value()) == 3
    it.advance(-1)
    assert read(it.value()) == 2
    it += 1
    it -= 2
    assert read(it.value()) == 1
    r = c.rbegin()
    r.incr()
    assert read(r.value()) == 2


def test_open_iterators_stay_inside_their_container(made):
    c, read = made
    end = c.end()
    with pytest.raises(IndexError, match="^iterator out of range$"):
        end.value()
    with pytest.raises(IndexError, match="^iterator out of range$"):
        end.incr()
    with pytest.raises(IndexError, match="^iterator out of range$"):
        c.begin().decr()
    with pytest.raises(IndexError, match="^iterator out of range$"):
        c.rend().value()
    with pytest.raises(IndexError, match="^iterator out of range$"):
        c.begin() + 4
    assert read(end.previous()) == 3


def test_mismatched_iterators():
    v, u = P.DoubleVector([1.0]), P.UnsignedIntVector([1])
    for a, b in [(v.begin(), v.rbegin()), (v.begin(), u.begin()), (P.UIntDoubleMap().begin(), v.begin())]:
        for op in (lambda: a == b, lambda: a.distance(b), lambda: a - b):
            with pytest.raises(RuntimeError) as err:
                op()
            (value,) = err.value.args
            assert type(value).__name__ == "SwigPyObject" and "std::invalid_argument" in repr(value)
    it = v.begin()
    assert Q.SwigPyIterator___eq__(it, 5) is NotImplemented
    assert Q.SwigPyIterator___ne__(it, None) is NotImplemented
    assert Q.SwigPyIterator___add__(it, "x") is NotImplemented
    assert Q.SwigPyIterator___sub__(it, None) is NotImplemented
    assert Q.SwigPyIterator___eq__(5, it) is NotImplemented
    text = "invalid null reference in method 'SwigPyIterator_distance', argument 2 of type 'swig::SwigPyIterator const &'"
    with pytest.raises(TypeError) as err:
        it.distance(None)
    assert str(err.value) == text


def test_argument_errors():
    v = P.DoubleVector([1.0, 2.0])
    it = v.begin()
    with pytest.raises(TypeError) as err:
        it.incr(-1)
    assert str(err.value) == no_match("SwigPyIterator_incr", "swig::SwigPyIterator::incr(size_t)",
                                      "swig::SwigPyIterator::incr()")
    with pytest.raises(TypeError) as err:
        it.decr("1")
    assert str(err.value) == no_match("SwigPyIterator_decr", "swig::SwigPyIterator::decr(size_t)",
                                      "swig::SwigPyIterator::decr()")
    with pytest.raises(TypeError, match="^in method 'SwigPyIterator_advance', argument 2 of type 'ptrdiff_t'$"):
        it.advance(1.0)
    with pytest.raises(OverflowError, match="^in method 'SwigPyIterator___iadd__', argument 2 of type 'ptrdiff_t'$"):
        it.__iadd__(2**70)
    with pytest.raises(OverflowError):
        it + 2**70
    with pytest.raises(TypeError, match="^in method 'SwigPyIterator_value', argument 1 of type "
                                        "'swig::SwigPyIterator const \\*'$"):
        Q.SwigPyIterator_value(v)


def test_map_distance_counts_forward_steps():
    m = P.UIntDoubleMap({k: 0.0 for k in range(10)})
    a, b = m.find(2), m.find(7)
    assert (a.distance(b), b.distance(a), m.begin().distance(m.end())) == (5, -5, 10)
    with pytest.raises(ValueError):
        a.distance(P.UIntDoubleMap({1: 1.0}).begin())


def test_closed_iterator_keeps_its_container_alive():
    it = P.DoubleVector([4.0, 5.0]).iterator()
    gc.collect()
    assert list(it) == [4.0, 5.0]
    it = P.UIntDoubleMap({1: 1.0}).begin()  # an open one keeps it too
    gc.collect()
    assert it.value() == (1, 1.0)


# ---- ownership of the returned objects -----------------------------------------------

def test_incr_returns_a_view_of_the_same_iterator():
    v = P.DoubleVector([1.0, 2.0, 3.0])
    it = v.begin()
    view = it.incr()
    assert not view.this.own() and view.this == it.this
    assert view.__swig_container is it
    view.incr()
    assert it.value() == 3.0
    Q.delete_SwigPyIterator(it)
    with pytest.raises(TypeError):
        view.value()


def test_in_place_addition_moves_ownership():
    v = P.DoubleVector([1.0, 2.0, 3.0])
    it = v.begin()
    old = it
    it += 1
    assert it.this.own() and not old.this.own() and it.value() == 2.0
    old.incr()  # the argument still reaches the iterator while the new owner lives
    assert it.value() == 3.0
    del it
    gc.collect()
    with pytest.raises(TypeError):  # the owner is gone: detached, not dangling
        old.value()


def test_explicit_delete_of_iterator():
    it = P.DoubleVector([1.0]).iterator()
    Q.delete_SwigPyIterator(it)
    with pytest.raises(TypeError):
        it.value()
    Q.delete_SwigPyIterator(None)


# ---- use after the container changed -------------------------------------------------

def test_vector_iterators_after_changes():
    v = P.DoubleVector([1.0, 2.0, 3.0])
    closed, last = v.iterator(), v.end() - 1
    closed.next()
    v.clear()
    with pytest.raises(StopIteration):
        closed.value()
    with pytest.raises(IndexError):
        last.value()
    for x in range(100):  # reallocates many times
        v.append(float(x))
    assert last.value() == 2.0  # a position is an index: it reads what is there now
    with pytest.raises(StopIteration):
        closed.incr(3)  # the range ended where the container ended when it was made
    Q.delete_DoubleVector(v)
    with pytest.raises(RuntimeError, match="^the iterator's container no longer exists$"):
        last.value()


def test_map_iterators_after_changes():
    m = P.UIntDoubleMap({1: 1.0, 2: 2.0, 3: 3.0})
    it = m.find(2)
    closed = m.iterator()
    del m[2]
    with pytest.raises(IndexError, match="^iterator entry was removed$"):
        it.value()
    it.incr()
    assert it.value() == (3, 3.0)
    closed.next()
    m[0] = 0.0
    m.swap(P.UIntDoubleMap({1: 10.0, 5: 5.0}))
    with pytest.raises(IndexError, match="^iterator entry was removed$"):
        closed.value()  # key 3 is not in the map it now holds
    assert closed.incr().value() == (5, 5.0)
    m.clear()
    with pytest.raises(IndexError):
        it.value()


def test_array_view_iterator_after_its_vector_moved():
    v = P.SymOpVector([P.SymOp()])
    t = v[0].t
    it = t.iterator()
    v.reserve(100)
    with pytest.raises(RuntimeError, match="^the iterator's container no longer exists$"):
        it.next()
