"""The package's exceptions."""


class Error(Exception):
    """A call of the library failed for a reason that the arguments do not
    explain (most often a lack of memory in the library or its siblings).

    Bad arguments raise TypeError or ValueError, failed files OSError."""
