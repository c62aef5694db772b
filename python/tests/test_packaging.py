"""How the package finds the library, and its two ways of being installed:
cmake --install (the library path recorded) and pip (offline, with Debian's
setuptools). Each case runs in a fresh interpreter with a clean environment."""

import os
import shutil
import subprocess
import sys

import pytest

import sypolygon

BUILD_DIR = os.environ.get("SY_BUILD_DIR")
SOURCE_DIR = os.environ.get("SY_PYTHON_SOURCE", os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# A small check that a loaded package works: a drawn disc and its pixels.
SMOKE = (
    "import sypolygon as sp\n"
    "image = sp.Image(sp.Format.LUMA, 32, 32)\n"
    "disc = sp.Polygon.create_as_circle(4, 4, 10)\n"
    "disc.set_color_all(1.0)\n"
    "assert disc.draw(image) and image.get_pixel(0, 14, 14) == 65536\n"
    "print(sp.library_path)\n"
    "print(sp.__file__)\n"
)


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "LD_PRELOAD", "SYPOLYGON_LIBRARY")}
    env.pop("PYTHONPATH", None)
    env.update(extra)
    return env


def run(code, env, python=sys.executable, check=True):
    # From / so that no package in the working directory is picked up.
    result = subprocess.run([python, "-c", code], env=env, capture_output=True, text=True, cwd="/")
    if check and result.returncode != 0:
        raise AssertionError(f"exit {result.returncode}\n{result.stdout}\n{result.stderr}")
    return result


def built_library():
    from sypolygon import _libpath  # the build-tree copy's record

    return _libpath.LIBRARY


def package_without_record(tmp_path):
    """A copy of the package as pip would install it: no recorded path."""
    target = tmp_path / "plain"
    shutil.copytree(os.path.join(SOURCE_DIR, "sypolygon"), target / "sypolygon",
                    ignore=shutil.ignore_patterns("_libpath.py", "__pycache__"))
    return str(target)


def test_build_tree_copy_loads_its_library_alone():
    # This very interpreter runs without LD_LIBRARY_PATH or SYPOLYGON_LIBRARY.
    assert "LD_LIBRARY_PATH" not in os.environ and "SYPOLYGON_LIBRARY" not in os.environ
    assert sypolygon.library_path == built_library()
    # One copy of each sibling is mapped: those that libsypolygon's RUNPATH
    # found, reached again by SONAME rather than loaded a second time.
    with open("/proc/self/maps") as maps:
        mapped = {line.split()[-1] for line in maps if "/lib" in line and ".so" in line}
    for soname in ("libvision.so.0", "libscene.so.0", "liblogger.so.0", "libfixmath.so.0"):
        copies = {path for path in mapped if os.path.basename(path).startswith(soname)}
        assert len(copies) == 1, (soname, copies)


def test_environment_variable_comes_first(tmp_path):
    link = tmp_path / "elsewhere" / "libsypolygon.so.0"
    link.parent.mkdir()
    link.symlink_to(built_library())
    out = run(SMOKE, clean_env(PYTHONPATH=package_without_record(tmp_path), SYPOLYGON_LIBRARY=str(link)))
    assert out.stdout.splitlines()[0] == str(link)
    # An explicit path that does not load is an error, not a reason to take
    # another copy.
    bad = run("import sypolygon", clean_env(PYTHONPATH=os.path.dirname(os.path.dirname(sypolygon.__file__)),
                                             SYPOLYGON_LIBRARY=str(tmp_path / "nothing.so")), check=False)
    assert bad.returncode != 0 and "SYPOLYGON_LIBRARY=" in bad.stderr and "ImportError" in bad.stderr


def test_system_loader_comes_last(tmp_path):
    plain = package_without_record(tmp_path)
    out = run(SMOKE, clean_env(PYTHONPATH=plain, LD_LIBRARY_PATH=os.path.dirname(built_library())))
    assert out.stdout.splitlines()[0] == "libsypolygon.so.0"
    missing = run("import sypolygon", clean_env(PYTHONPATH=plain), check=False)
    if missing.returncode == 0:
        pytest.skip("libsypolygon.so.0 is installed system-wide here")
    assert "cannot find libsypolygon.so.0; set SYPOLYGON_LIBRARY" in missing.stderr


def has_runpath(library):
    readelf = shutil.which("readelf")
    if readelf is None:
        return True  # cannot tell: let the import decide
    dynamic = subprocess.run([readelf, "-d", library], capture_output=True, text=True, check=True).stdout
    return "RUNPATH" in dynamic or "RPATH" in dynamic


# One frame from render(), and the file of the private library it loaded.
RENDER_ONE = (
    "import sypolygon as sp\n"
    "f = next(iter(sp.render(None, 1, size=(32, 24))))\n"
    "print(f.image)\n"
    "print(*{l.split()[-1] for l in open('/proc/self/maps') if l.rstrip().endswith('/libsypolygon_render.so')})\n"
)


def builds_render():
    from sypolygon import _libpath

    return getattr(_libpath, "RENDER_LIBRARY", None) is not None


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """A cmake --install of this build into a fresh prefix: (prefix, the
    package's folder relative to it)."""
    if not BUILD_DIR:
        pytest.skip("SY_BUILD_DIR is not set: run the suite through ctest")
    prefix = tmp_path_factory.mktemp("install") / "prefix"
    cmake = os.environ.get("SY_CMAKE", "cmake")
    subprocess.run([cmake, "--install", BUILD_DIR, "--prefix", str(prefix)], check=True, capture_output=True)
    (library,) = [p for p in prefix.rglob("libsypolygon.so.0")]
    if not has_runpath(str(library)):
        pytest.skip("the installed libsypolygon.so.0 has no RUNPATH to its stand-ins yet")
    return prefix, os.environ["SY_PYTHON_INSTALL_DIR"]


def test_cmake_install_survives_moving_the_prefix(installed, tmp_path):
    prefix, python_dir = installed
    # The record names the libraries relative to the package, never the
    # prefix it was installed into.
    record = (prefix / python_dir / "sypolygon" / "_libpath.py").read_text()
    assert str(prefix) not in record and "../" in record
    moved = tmp_path / "moved"
    os.rename(prefix, moved)
    try:
        package_dir = moved / python_dir
        out = run(SMOKE, clean_env(PYTHONPATH=str(package_dir)))
        path, module = out.stdout.splitlines()
        assert path == str(moved / "lib" / "libsypolygon.so.0") and module.startswith(str(package_dir))
        # render()'s private library, installed beside the stand-ins, loads
        # the same libsypolygon (in a build with the tools, which it is made
        # from).
        if builds_render():
            image, render_file = run(RENDER_ONE, clean_env(PYTHONPATH=str(package_dir))).stdout.splitlines()
            assert image == "<Image YC 32x24>"
            assert render_file == str(moved / "lib" / "sypolygon" / "libsypolygon_render.so")
    finally:
        os.rename(moved, prefix)


# How a system-wide library looks to a pip-installed copy: loaded by name,
# mapped as its real file (libsypolygon.so.0.1.0) behind the SONAME's link.
WHERE_LOADED = (
    "import os, sypolygon as sp\n"
    "from sypolygon import _capi, _loader\n"
    "print(sp.library_path)\n"
    "print(_loader.loaded_path(_capi.lib))\n"
    "print(os.path.realpath(_loader._mapped_path(_loader.LIBRARY_NAME)))\n"
)


def test_pip_copy_finds_render_beside_a_library_found_by_name(installed, tmp_path):
    if not builds_render():
        pytest.skip("a build without the tools has no render()")
    prefix, _ = installed
    libdir = prefix / "lib"
    env = clean_env(PYTHONPATH=package_without_record(tmp_path), LD_LIBRARY_PATH=str(libdir))
    name, loaded, mapped = run(WHERE_LOADED, env).stdout.splitlines()
    real = os.path.realpath(libdir / "libsypolygon.so.0")
    assert name == "libsypolygon.so.0" and os.path.basename(real) != name
    assert loaded == real and mapped == real
    image, render_file = run(RENDER_ONE, env).stdout.splitlines()
    assert image == "<Image YC 32x24>" and render_file == str(libdir / "sypolygon" / "libsypolygon_render.so")
    # Without the private library beside it, the error names where it looked.
    hidden = tmp_path / "hidden"
    shutil.copytree(prefix, hidden, symlinks=True)
    os.remove(hidden / "lib" / "sypolygon" / "libsypolygon_render.so")
    env["LD_LIBRARY_PATH"] = str(hidden / "lib")
    missing = run(RENDER_ONE, env, check=False)
    assert missing.returncode != 0
    assert f"{hidden}/lib/sypolygon/libsypolygon_render.so (beside {hidden}/lib/libsypolygon.so.0." in missing.stderr


def documented_pip_install():
    """The shell lines of the pip install that README.md shows."""
    with open(os.path.join(SOURCE_DIR, "README.md")) as readme:
        text = readme.read()
    marker = text.index("<!-- pip-install:")
    block = text[text.index("```sh\n", marker) + len("```sh\n"):]
    return block[:block.index("```")].strip().splitlines()


def test_pip_installs_offline_into_a_venv(tmp_path):
    lines = documented_pip_install()
    assert lines and all("sypolygon-venv" in line for line in lines)
    # The README's lines, as they are, from a copy of the clone's top
    # directory (pip builds in the source folder: build/, *.egg-info), with
    # a home of its own for ~ and pip's cache; their python3 is the one that
    # runs this suite (Debian's /usr/bin/python3 through ctest).
    top = tmp_path / "clone"
    skip = shutil.ignore_patterns("build", "*.egg-info", "__pycache__", "_libpath.py")
    shutil.copytree(SOURCE_DIR, top / "python", ignore=skip)
    home = tmp_path / "home"
    home.mkdir()
    path = os.path.dirname(sys.executable) + os.pathsep + os.environ.get("PATH", os.defpath)
    env = clean_env(HOME=str(home), PATH=path, PIP_DISABLE_PIP_VERSION_CHECK="1")
    for line in lines:
        result = subprocess.run(["sh", "-ec", line], env=env, cwd=top, capture_output=True, text=True)
        assert result.returncode == 0, f"{line}: exit {result.returncode}\n{result.stdout}\n{result.stderr}"
    env_dir = home / "sypolygon-venv"
    out = run(SMOKE, clean_env(SYPOLYGON_LIBRARY=built_library()), python=str(env_dir / "bin" / "python"))
    path, module = out.stdout.splitlines()
    assert path == built_library() and module.startswith(str(env_dir))
