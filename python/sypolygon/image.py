"""Images of the image library (ox_image_*), with views of their planes."""

import ctypes
import os

from . import _args
from ._capi import lib, vision
from ._owned import Wrapper, use
from .constants import IMAGE_COPY_FLAGS, IMAGE_CREATE_FLAGS, OX_LOGIC_CLEAR, PLANES, Format, creation_block
from .errors import Error



def _numpy():
    try:
        import numpy
    except ImportError:
        raise ImportError(
            "NumPy is not installed: use Image.plane_bytes() or Image.plane_buffer() instead of NumPy arrays"
        ) from None
    return numpy


def _format_name(code):
    try:
        return Format(code).name
    except ValueError:
        return str(code)


def _raise_save_error(path, what):
    number = ctypes.get_errno()
    if number:
        raise OSError(number, f"{what}: {os.strerror(number)}", os.fsdecode(path))
    raise Error(f"{what}: {os.fsdecode(path)}")


class Image(Wrapper):
    """An image: 8-bit planes, their number set by the format (luma 1, field
    2 with the labels in plane 1, Y/Cb/Cr and RGB 3).

    Image(format, width, height) makes a black image. Pixels are reached as
    NumPy views (to_numpy), as buffers (plane_buffer, plane_bytes) or one at
    a time as Q16 values (get_pixel, set_pixel: 65536 is full scale).
    """

    __slots__ = ()
    _what = "image"

    def __init__(self, format, width, height, *, time=0, lod=None):
        super().__init__()
        format = _args.integer(format, "format", _args.INT32)
        width = _args.integer(width, "width", _args.INT32)
        height = _args.integer(height, "height", _args.INT32)
        time = _args.integer(time, "time", _args.INT64)
        if width < 0 or height < 0:
            raise ValueError(f"an image cannot have a negative size, got {width}x{height}")
        block = None
        if lod is not None:
            block = (ctypes.c_int32 * 30)(*creation_block(_args.integer(lod, "lod", _args.INT32)))
        pointer = vision.ox_image_create(time, format, IMAGE_CREATE_FLAGS, width, height, block)
        if not pointer:
            raise Error(f"the image library could not make a {width}x{height} image of format {_format_name(format)}")
        self._own(pointer, vision.ox_image_delete)

    @classmethod
    def _take(cls, pointer, what):
        if not pointer:
            raise Error(f"{what} gave no image")
        return cls._adopt(pointer, vision.ox_image_delete)

    # ---- Properties -------------------------------------------------------

    @property
    def width(self):
        return vision.ox_image_get_width(self._use())

    @property
    def height(self):
        return vision.ox_image_get_height(self._use())

    @property
    def format(self):
        """A Format, or the plain code for a format the library does not name."""
        code = vision.ox_image_get_format(self._use())
        try:
            return Format(code)
        except ValueError:
            return code

    @property
    def time(self):
        return vision.ox_image_get_time(self._use())

    @property
    def lod(self):
        """The level of detail."""
        return vision.ox_image_get_lod(self._use())

    @property
    def plane_count(self):
        return PLANES.get(self.format, 0)

    def __repr__(self):
        if self.closed:
            return "<Image closed>"
        return f"<Image {_format_name(self.format)} {self.width}x{self.height}>"

    # ---- Pixels -----------------------------------------------------------

    def _check_plane(self, plane):
        plane = _args.integer(plane, "plane", _args.INT32)
        count = self.plane_count
        if not 0 <= plane < count:
            raise IndexError(f"an image of format {_format_name(self.format)} has planes 0..{count - 1}, not {plane}")
        return plane

    def _check_pixel(self, plane, x, y):
        plane = self._check_plane(plane)
        x = _args.integer(x, "x", _args.INT32)
        y = _args.integer(y, "y", _args.INT32)
        width, height = self.width, self.height
        if not (0 <= x < width and 0 <= y < height):
            raise IndexError(f"pixel ({x}, {y}) lies outside the {width}x{height} image")
        return plane, x, y

    def get_pixel(self, plane, x, y):
        """The sample at column x, row y as Q16 (65536 is full scale)."""
        plane, x, y = self._check_pixel(plane, x, y)
        return vision.ox_image_get_pixel_c(self._use(), plane, x, y)

    def set_pixel(self, plane, x, y, value):
        """Sets the sample from a Q16 value (65536 is full scale)."""
        plane, x, y = self._check_pixel(plane, x, y)
        vision.ox_image_set_pixel_c(self._use(), plane, x, y, _args.integer(value, "value", _args.INT32))

    def clear_plane(self, plane):
        """Sets every sample of the plane to 0."""
        plane = self._check_plane(plane)
        vision.ox_logic_single(self._use(), plane, OX_LOGIC_CLEAR)

    def _plane_memory(self, plane, readonly):
        """(owned record, address, stride, width, height) of a plane with
        pixels; address 0 for an image without pixels."""
        owned = self._use()
        plane = self._check_plane(plane)
        width, height = self.width, self.height
        if width == 0 or height == 0:
            return owned, 0, 0, width, height
        stride = ctypes.c_int32()
        get = vision.ox_image_read_pixels_c if readonly else vision.ox_image_write_pixels_c
        first = get(owned, plane, ctypes.byref(stride))
        if not first or stride.value < width:
            raise Error(f"the image library gave no samples for plane {plane}")
        return owned, ctypes.addressof(first.contents), stride.value, width, height

    @staticmethod
    def _span(owned, address, size):
        """size bytes at address as a ctypes array that keeps the image alive."""
        memory = (ctypes.c_uint8 * size).from_address(address)
        memory._sy_owned = owned  # the image lives as long as any view of it
        return memory

    def stride(self, plane):
        """Bytes from one row of the plane to the next."""
        return self._plane_memory(plane, True)[2]

    def plane_buffer(self, plane, readonly=False):
        """(memoryview, stride): the plane's samples in place, sample (x, y)
        at y * stride + x. The view keeps the image's memory alive."""
        owned, address, stride, width, height = self._plane_memory(plane, readonly)
        if address == 0:
            return memoryview(b""), 0
        view = memoryview(self._span(owned, address, stride * (height - 1) + width)).cast("B")
        return (view.toreadonly() if readonly else view), stride

    def plane_bytes(self, plane):
        """A copy of the plane's samples, row after row without padding."""
        owned, address, stride, width, height = self._plane_memory(plane, True)
        return b"".join(ctypes.string_at(address + y * stride, width) for y in range(height)) if address else b""

    def to_numpy(self, plane=None, readonly=False):
        """NumPy views of the pixels (uint8): of one plane as (height, width),
        or of all planes as (planes, height, width).

        The views write through to the image and keep its memory alive. All
        planes form one view where the image library lays them out at one
        spacing (the stand-in does); otherwise that call returns a read-only
        copy. Without NumPy use plane_buffer() or plane_bytes()."""
        np = _numpy()
        if plane is not None:
            return self._plane_array(np, plane, readonly)
        planes = [self._plane_memory(p, readonly) for p in range(self.plane_count)]
        width, height = self.width, self.height
        if not planes or planes[0][1] == 0:
            return np.zeros((len(planes), height, width), np.uint8)
        addresses = [p[1] for p in planes]
        strides = {p[2] for p in planes}
        spacing = addresses[1] - addresses[0] if len(addresses) > 1 else 0
        evenly = all(b - a == spacing for a, b in zip(addresses, addresses[1:])) and spacing >= 0
        if len(strides) == 1 and evenly:
            (stride,) = strides
            size = spacing * (len(planes) - 1) + stride * (height - 1) + width
            memory = self._span(planes[0][0], addresses[0], size)
            array = np.ndarray(
                (len(planes), height, width), np.uint8, buffer=memory, strides=(spacing, stride, 1)
            )
        else:
            array = np.stack([self._plane_array(np, p, True) for p in range(len(planes))])
            readonly = True
        if readonly:
            array.flags.writeable = False
        return array

    def _plane_array(self, np, plane, readonly):
        owned, address, stride, width, height = self._plane_memory(plane, readonly)
        if address == 0:
            return np.zeros((height, width), np.uint8)
        memory = self._span(owned, address, stride * (height - 1) + width)
        array = np.ndarray((height, width), np.uint8, buffer=memory, strides=(stride, 1))
        if readonly:
            array.flags.writeable = False
        return array

    @classmethod
    def from_numpy(cls, array, format, *, time=0, lod=None):
        """A new image holding a copy of a uint8 array: (planes, height,
        width), or (height, width) for the plane that carries a luma image
        (plane 0) or a field image's labels (plane 1)."""
        np = _numpy()
        if not isinstance(array, np.ndarray):
            raise TypeError(f"array must be a numpy.ndarray, not {type(array).__name__}")
        if array.dtype != np.uint8:
            raise TypeError(f"array must have dtype uint8, not {array.dtype}")
        code = _args.integer(format, "format", _args.INT32)
        if code not in PLANES:
            raise ValueError(f"from_numpy needs a format with planes (LUMA, FIELD, YC, RGB), got {code}")
        planes = PLANES[Format(code)]
        if array.ndim == 2 and code in (Format.LUMA, Format.FIELD):
            targets = [planes - 1]
            array = array[np.newaxis]
        elif array.ndim == 3 and array.shape[0] == planes:
            targets = list(range(planes))
        else:
            raise ValueError(f"an image of format {Format(code).name} takes an array of shape "
                             f"({planes}, height, width){', or (height, width)' if code <= Format.FIELD else ''}, "
                             f"not {array.shape}")
        image = cls(code, array.shape[2], array.shape[1], time=time, lod=lod)
        for source, plane in zip(array, targets):
            image._plane_array(np, plane, False)[...] = source
        return image

    @classmethod
    def from_planes(cls, format, width, height, planes, *, time=0, lod=None):
        """A new image from bytes-like planes of width x height samples each,
        row after row; one plane alone fills plane 0 of a luma image or the
        labels (plane 1) of a field image."""
        code = _args.integer(format, "format", _args.INT32)
        if code not in PLANES:
            raise ValueError(f"from_planes needs a format with planes (LUMA, FIELD, YC, RGB), got {code}")
        count = PLANES[Format(code)]
        try:
            data = [memoryview(p).cast("B") for p in planes]
        except TypeError:
            raise TypeError("planes must be a sequence of bytes-like objects") from None
        if len(data) == count:
            targets = list(range(count))
        elif len(data) == 1 and code in (Format.LUMA, Format.FIELD):
            targets = [count - 1]
        else:
            raise ValueError(f"an image of format {Format(code).name} takes {count} planes, not {len(data)}")
        image = cls(code, width, height, time=time, lod=lod)
        width, height = image.width, image.height
        for source, plane in zip(data, targets):
            if len(source) != width * height:
                raise ValueError(f"plane {plane} has {len(source)} bytes, not {width}x{height}")
            if width and height:
                view, stride = image.plane_buffer(plane)
                for y in range(height):
                    view[y * stride : y * stride + width] = source[y * width : (y + 1) * width]
        return image

    # ---- New images -------------------------------------------------------

    def copy(self):
        """An independent image of the same format, size and samples."""
        return Image._take(vision.ox_image_copy(self._use(), IMAGE_COPY_FLAGS, None), "ox_image_copy")

    def _convert(self, function, name, wanted):
        owned = self._use()
        if self.format != wanted:
            raise ValueError(f"{name} needs an image of format {wanted.name}, not {_format_name(self.format)}")
        return Image._take(function(owned), name)

    def rgb2yc(self):
        """A new Y/Cb/Cr image from this RGB image."""
        return self._convert(lib.sy_color_rgb2yc, "rgb2yc", Format.RGB)

    def yc2rgb(self):
        """A new RGB image from this Y/Cb/Cr image."""
        return self._convert(lib.sy_color_yc2rgb, "yc2rgb", Format.YC)

    def field2rgb(self):
        """A new RGB image painting this field image's labels in the palette."""
        return self._convert(lib.sy_color_field2rgb, "field2rgb", Format.FIELD)

    # ---- Saving -----------------------------------------------------------

    def _check_savable(self):
        if self.format not in PLANES:
            raise ValueError(f"cannot save an image of format {_format_name(self.format)}")

    def to_disk(self, path):
        """Writes the image to path, replacing any file there: luma as luma,
        the other formats as RGB."""
        owned = self._use()
        raw = _args.path(path)
        self._check_savable()
        ctypes.set_errno(0)
        if lib.sy_saver_to_disk(owned, raw) == 0:
            _raise_save_error(raw, "cannot write the image")

    def scene_to_disk(self, scene, path):
        """Writes a copy of the image with every object of scene drawn over it
        (outline and motion line in the object's identity colour)."""
        from .scene import Scene

        owned = self._use()
        scene_owned = use(scene, Scene, "scene")
        raw = _args.path(path)
        self._check_savable()
        ctypes.set_errno(0)
        if lib.sy_saver_scene_to_disk(scene_owned, owned, raw) == 0:
            _raise_save_error(raw, "cannot write the overlay")
