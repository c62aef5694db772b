"""Ownership of C objects.

A wrapper holds its C object through an _Owned record whose finalizer calls
the library's delete function. Closing a wrapper drops its record; the
object is deleted as soon as nothing else holds the record either. Views of
an image's pixels and calls running in other threads hold it too, so closing
never frees memory that is still being read or written: a closed wrapper
refuses further use with ValueError, and the memory goes when the last view
does.
"""

import weakref


class _Owned:
    """One C object, passed to ctypes calls as its pointer."""

    __slots__ = ("_as_parameter_", "finalizer", "__weakref__")

    def __init__(self, pointer, release):
        # ctypes passes _as_parameter_ to the call, and the call's argument
        # tuple keeps this record (so the object) alive until it returns.
        self._as_parameter_ = pointer
        # release is the ctypes function itself, so that the finalizer needs
        # no module global. Nothing is freed once the interpreter shuts down:
        # a daemon thread may still be drawing, and the process's end
        # returns the memory anyway.
        self.finalizer = weakref.finalize(self, release, pointer)
        self.finalizer.atexit = False


class Wrapper:
    """The common lifecycle of Polygon, Image and Scene: close(), `with`, a
    finalizer for those never closed, and ValueError once closed."""

    __slots__ = ("_owned", "__weakref__")
    _what = "object"

    def __init__(self):
        self._owned = None

    def _own(self, pointer, release):
        """Takes over pointer, a new C object that is not null."""
        self._owned = _Owned(pointer, release)

    @classmethod
    def _adopt(cls, pointer, release):
        """A wrapper that owns pointer, a new C object that is not null."""
        wrapper = cls.__new__(cls)
        wrapper._own(pointer, release)
        return wrapper

    def _use(self):
        owned = self._owned
        if owned is None:
            raise ValueError(f"the {self._what} is closed")
        return owned

    @property
    def closed(self):
        return self._owned is None

    def close(self):
        """Releases the C object (at once, unless a view still uses it).
        Closing twice does nothing."""
        self._owned = None

    def __enter__(self):
        self._use()
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def use(value, cls, name):
    """The owned record of value, which must be an open cls."""
    if not isinstance(value, cls):
        raise TypeError(f"{name} must be a {cls.__name__}, not {type(value).__name__}")
    return value._use()
