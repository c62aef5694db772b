"""The ctypes side of render()'s private library against its C header: every
structure field for field and every function with its result and
arguments, so that a change to one side that the other misses fails here
rather than as garbage or a crash at run time."""

import ctypes
import os
import re
from pathlib import Path

from sypolygon.render import _PROTOTYPES, _Options, _Truth
from sypolygon._capi import ox_image

HEADER = Path(os.environ.get("SY_PYTHON_SOURCE", Path(__file__).resolve().parent.parent)) / "shim" / "sy_render_shim.h"

# The header's C types as ctypes spells them.
SCALARS = {
    "int32_t": ctypes.c_int32,
    "uint32_t": ctypes.c_uint32,
    "int64_t": ctypes.c_int64,
    "size_t": ctypes.c_size_t,
    "void": None,
}
POINTEES = {
    "char": ctypes.c_char_p,
    "syr_run": ctypes.c_void_p,
    "int32_t": ctypes.POINTER(ctypes.c_int32),
    "int64_t": ctypes.POINTER(ctypes.c_int64),
    "uint16_t": ctypes.POINTER(ctypes.c_uint16),
    "float": ctypes.POINTER(ctypes.c_float),
    "ox_image": ctypes.POINTER(ox_image),
    "syr_options": ctypes.POINTER(_Options),
    "syr_truth": ctypes.POINTER(_Truth),
    "uint8_t": ctypes.POINTER(ctypes.c_uint8),
    "size_t": ctypes.POINTER(ctypes.c_size_t),
    "void": ctypes.c_void_p,
}


def _code(path):
    """The header without its comments and preprocessor lines."""
    text = re.sub(r"/\*.*?\*/", "", path.read_text(), flags=re.S)
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))


def _ctype(declaration):
    """(name, ctypes type) of one C declaration such as 'const char *name'
    or 'int32_t out[5]' (an array argument is a pointer)."""
    declaration = " ".join(declaration.replace("*", " * ").split())
    array = re.search(r"\[\d*\]$", declaration)
    if array:
        declaration = declaration[: array.start()].rstrip()
    words = [w for w in declaration.split() if w != "const"]
    name = words[-1] if words[-1] != "*" else ""
    base = words[0]
    pointers = words.count("*") + (1 if array else 0)
    assert pointers <= 1, declaration
    if pointers:
        return name, POINTEES[base]
    return name, SCALARS[base]


def _structures(code):
    return {
        name: [_ctype(member) for member in body.split(";") if member.strip()]
        for body, name in re.findall(r"typedef struct \w+ \{(.*?)\} (\w+);", code, flags=re.S)
    }


def _functions(code):
    out = {}
    for result, name, arguments in re.findall(r"SYR_API\s+([^;(]+?)\b(syr_\w+)\s*\(([^)]*)\)\s*SY_NOEXCEPT;", code,
                                              flags=re.S):
        restype = _ctype(result + " result")[1]
        out[name] = (restype, [_ctype(a)[1] for a in arguments.split(",") if a.strip() != "void"])
    return out


def _same(a, b):
    if a is None or b is None:
        return a is b
    return ctypes.sizeof(a) == ctypes.sizeof(b) and (a is b or getattr(a, "_type_", None) == getattr(b, "_type_", 0))


def test_structures_match_the_header_field_for_field():
    structures = _structures(_code(HEADER))
    for c_name, ctypes_class in (("syr_options", _Options), ("syr_truth", _Truth)):
        header = structures[c_name]
        mine = ctypes_class._fields_
        assert [n for n, _ in mine] == [n for n, _ in header], c_name
        for (name, a), (_, b) in zip(mine, header):
            assert _same(a, b), f"{c_name}.{name}: {a} in ctypes, {b} in the header"


def test_functions_match_the_header():
    functions = _functions(_code(HEADER))
    assert set(_PROTOTYPES) == set(functions)
    for name, (restype, argtypes) in _PROTOTYPES.items():
        want_res, want_args = functions[name]
        assert _same(restype, want_res), f"{name}: returns {restype} in ctypes, {want_res} in the header"
        assert len(argtypes) == len(want_args), name
        for k, (a, b) in enumerate(zip(argtypes, want_args)):
            assert _same(a, b), f"{name} argument {k + 1}: {a} in ctypes, {b} in the header"


def test_the_parser_sees_a_mismatch():
    """The checks above compare what they should: a header whose field or
    argument changed type, or that lost a field, reads differently."""
    code = _code(HEADER)
    changed = _structures(code.replace("    uint32_t seed;", "    int64_t seed;"))["syr_options"]
    assert not all(_same(a, b) for (_, a), (_, b) in zip(_Options._fields_, changed))
    fewer = _structures(code.replace("    uint32_t seed;\n", ""))["syr_options"]
    assert len(fewer) == len(_Options._fields_) - 1
    moved = _functions(code.replace("syr_next(syr_run *run, char *error, size_t error_size)",
                                    "syr_next(syr_run *run, size_t error_size, char *error)"))
    assert not all(_same(a, b) for a, b in zip(_PROTOTYPES["syr_next"][1], moved["syr_next"][1]))
