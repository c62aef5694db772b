"""Finding and loading libsypolygon.so.0 and reaching its sibling libraries.

libsypolygon.so.0 finds its stand-ins itself: its RUNPATH points at them (the
build tree's own folders, or <prefix>/lib/sypolygon/platform once installed).
So this module loads only libsypolygon, by path, and then reaches each sibling
by its SONAME: the dynamic loader hands back the copy that libsypolygon has
already loaded instead of searching for another. Nothing is preloaded, no
LD_LIBRARY_PATH is needed and no library is made global.
"""

import ctypes
import ctypes.util
import os

#: The environment variable that names the library to load, as a path.
LIBRARY_ENV = "SYPOLYGON_LIBRARY"
#: The library's file name, which is also its SONAME.
LIBRARY_NAME = "libsypolygon.so.0"

# The siblings by SONAME, as libsypolygon.so.0 names them among its needed
# libraries.
SIBLINGS = {
    "vision": "libvision.so.0",
    "geometry": "libgeometry.so.0",
    "lumo": "liblumo.so.0",
    "fixmath": "libfixmath.so.0",
    "scene": "libscene.so.0",
    "logger": "liblogger.so.0",
}


def _record():
    """The module that `cmake --install` (or the build tree) wrote beside this
    package, or None for a copy installed by pip."""
    try:
        from . import _libpath  # written at install time; absent in the sources
    except ImportError:
        return None
    return _libpath


def _resolve(recorded):
    """A recorded path as a file name. An installed package records its
    libraries relative to its own folder, as the programs' RUNPATH does with
    $ORIGIN, so that the installed tree may be moved as a whole; the build
    tree records absolute paths."""
    if not recorded or os.path.isabs(recorded):
        return recorded
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), recorded))


def _recorded_path():
    """The library's recorded path, resolved, or None."""
    return _resolve(getattr(_record(), "LIBRARY", None))


def _open(name):
    # use_errno: the saver's failures leave errno set by fopen or mkdir.
    return ctypes.CDLL(name, mode=os.RTLD_NOW | os.RTLD_LOCAL, use_errno=True)


def load_library():
    """Loads libsypolygon.so.0 and returns (handle, how it was found).

    The search order: the path in $SYPOLYGON_LIBRARY; the path recorded when
    the package was installed with CMake; the system's loader by name. An
    explicit path that cannot be loaded is an error of its own: falling back
    to some other copy would hide the mistake.
    """
    explicit = os.environ.get(LIBRARY_ENV)
    if explicit:
        try:
            return _open(explicit), explicit
        except OSError as error:
            raise ImportError(f"{LIBRARY_ENV}={explicit}: cannot load it: {error}") from error

    tried = []
    recorded = _recorded_path()
    if recorded:
        if os.path.exists(recorded):
            try:
                return _open(recorded), recorded
            except OSError as error:
                # The file is there but does not load (a stand-in missing, say):
                # that is worth saying rather than loading another copy.
                raise ImportError(f"{recorded} (recorded at install time): cannot load it: {error}") from error
        tried.append(f"{recorded} (recorded at install time): no such file")

    names = [LIBRARY_NAME]
    found = ctypes.util.find_library("sypolygon")
    if found and found not in names:
        names.append(found)
    for name in names:
        try:
            return _open(name), name
        except OSError as error:
            tried.append(f"{name}: {error}")
    raise ImportError(
        f"cannot find {LIBRARY_NAME}; set {LIBRARY_ENV} to its path or install it. Tried: " + "; ".join(tried)
    )


def load_sibling(soname):
    """The already loaded sibling library of that SONAME.

    RTLD_NOLOAD makes sure that it is the copy libsypolygon uses: if it is not
    loaded yet, something is wrong and no other copy is picked up instead.
    """
    try:
        return ctypes.CDLL(soname, mode=os.RTLD_NOW | os.RTLD_LOCAL | os.RTLD_NOLOAD, use_errno=True)
    except OSError as error:
        raise ImportError(f"{soname} is not loaded along with {LIBRARY_NAME}: {error}") from error


def load_libc():
    """The C library whose random() stream the library draws from."""
    return ctypes.CDLL(None, use_errno=True)


#: The environment variable that names render()'s private library, as a path.
RENDER_ENV = "SYPOLYGON_RENDER_LIBRARY"
#: render()'s private library: sy-render's core behind a small C ABI.
RENDER_NAME = "libsypolygon_render.so"


class _DlInfo(ctypes.Structure):
    _fields_ = [
        ("dli_fname", ctypes.c_char_p),
        ("dli_fbase", ctypes.c_void_p),
        ("dli_sname", ctypes.c_char_p),
        ("dli_saddr", ctypes.c_void_p),
    ]


def _dladdr_path(function):
    """The file the loader opened for the library that holds function, or
    None. Loaded by name, that is where the loader's search found it."""
    try:
        dladdr = ctypes.CDLL(None).dladdr
    except AttributeError:
        return None
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    dladdr.restype = ctypes.c_int
    info = _DlInfo()
    if not dladdr(ctypes.cast(function, ctypes.c_void_p), ctypes.byref(info)) or not info.dli_fname:
        return None
    path = os.fsdecode(info.dli_fname)
    return path if os.path.isabs(path) else None


def _mapped_path(soname):
    """The file that the process has mapped for soname, or None. The maps
    name the real file (libsypolygon.so.0.1.0), not the SONAME's link."""
    try:
        with open("/proc/self/maps") as maps:
            for line in maps:
                fields = line.split(None, 5)
                if len(fields) == 6:
                    name = os.path.basename(fields[5].strip())
                    if name == soname or name.startswith(soname + "."):
                        return fields[5].strip()
    except OSError:
        pass
    return None


def loaded_path(library):
    """The real path of the loaded libsypolygon (a ctypes handle), or None."""
    where = _dladdr_path(library.sy_polygon_delete) or _mapped_path(LIBRARY_NAME)
    return os.path.realpath(where) if where else None


def _load_private(library, env, name, record_key, needs):
    """Loads one of the private libraries (name) and returns (handle, path):
    the path in $env; the path recorded at install time (or by the build
    tree) as record_key; sypolygon/ beside the loaded libsypolygon.so.0
    (library, a ctypes handle), where `cmake --install` puts it. needs
    starts the ImportError that names every place tried."""
    explicit = os.environ.get(env)
    if explicit:
        candidates = [(explicit, f"{env}={explicit}")]
    else:
        candidates = []
        recorded = _resolve(getattr(_record(), record_key, None))
        if recorded:
            candidates.append((recorded, f"{recorded} (recorded at install time)"))
        where = loaded_path(library)
        if where:
            beside = os.path.join(os.path.dirname(where), "sypolygon", name)
            candidates.append((beside, f"{beside} (beside {where})"))
    tried = []
    for path, label in candidates:
        if not os.path.exists(path):
            tried.append(f"{label}: no such file")
            continue
        try:
            return _open(path), path
        except OSError as error:
            raise ImportError(f"{label}: cannot load it: {error}") from error
    raise ImportError(f"{needs}; set {env} to its path. Tried: " + ("; ".join(tried) or "nothing"))


def load_render_library(library):
    """Loads libsypolygon_render.so and returns (handle, path).

    The search order: the path in $SYPOLYGON_RENDER_LIBRARY; the path
    recorded at install time (or by the build tree); sypolygon/ beside the
    loaded libsypolygon.so.0 (library, a ctypes handle), where
    `cmake --install` puts it. It is loaded after libsypolygon.so.0, so the
    loader hands it that very copy and its stand-ins.
    """
    return _load_private(
        library,
        RENDER_ENV,
        RENDER_NAME,
        "RENDER_LIBRARY",
        f"render() needs {RENDER_NAME}, which comes with sy-render's build (cmake --install)",
    )


#: The environment variable that names evaluate()'s private library, as a path.
EVAL_ENV = "SYPOLYGON_EVAL_LIBRARY"
#: evaluate()'s private library: the evaluator behind a small C ABI.
EVAL_NAME = "libsypolygon_eval.so"


def load_eval_library(library):
    """Loads libsypolygon_eval.so and returns (handle, path), searched as
    load_render_library() searches for its library: $SYPOLYGON_EVAL_LIBRARY,
    the recorded path, sypolygon/ beside the loaded libsypolygon.so.0."""
    return _load_private(
        library,
        EVAL_ENV,
        EVAL_NAME,
        "EVAL_LIBRARY",
        f"evaluate() needs {EVAL_NAME}, which comes with the build (cmake --install)",
    )
