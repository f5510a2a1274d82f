"""The pictures of .ZRV and .P files as the PC-9801 showed them, through libzrvl.

    import zrvl
    for picture in zrvl.open("samples/MIXED.P").pictures:
        print(picture.kind, picture.rect, picture.palette[1])

Pixels are colour numbers 0..15 (memoryviews, which NumPy takes without a copy);
palettes are 16 (red, green, blue) triples. Failures of the library raise zrvl.Error,
whose code and message are the library's. `import zrvl.pillow` lets Pillow open and save
the files.
"""

import builtins
import os

from . import _zrvl
from ._zrvl import Error, File, Picture, Screen, Step

__all__ = ["Error", "File", "Picture", "Screen", "Step", "open", "screen", "encode", "identify", "version"]

version = _zrvl.version
_FILE_KINDS = {"zrv": _zrvl.FILE_ZRV, "p": _zrvl.FILE_P}


def _file_kind(name, data, kind):
    """The file's kind: the one given, its name's extension, else what its bytes tell."""
    if kind is not None:
        if kind.lower() not in _FILE_KINDS:
            raise ValueError(f"no file kind {kind!r}: zrv or p")
        return _FILE_KINDS[kind.lower()]
    if name is not None:
        extension = os.path.splitext(name)[1].lower()
        if extension in (".zrv", ".p"):
            return _FILE_KINDS[extension[1:]]
    found, confidence = _zrvl.identify(data)
    return found if confidence > 0 else _zrvl.FILE_ZRV


def _read(source):
    """A path's bytes and name, or bytes-like data as they are."""
    if isinstance(source, (str, os.PathLike)):
        with builtins.open(source, "rb") as f:
            return f.read(), os.fspath(source)
    return bytes(source), None


def _options(preset, tone, palette_off, clear):
    return _zrvl.options(preset, tone, palette_off, clear)


def open(source, *, kind=None, preset=2, tone=100, palette_off=False, clear=False):
    """Walks a file's pictures as the loader shows them, on a screen of its own.

    source: a path, or the file's bytes. kind: "zrv" or "p" (a .P file waits for a key
    after each picture); by default the path's extension, else what the bytes tell.
    preset (0..6, -Pn), tone (0..100, -Vn), palette_off (-P alone) and clear (-C) are the
    loader's options. Returns a File: its pictures, and the run's steps with the screen
    after each.
    """
    data, name = _read(source)
    return _zrvl.open_bytes(data, _file_kind(name, data, kind), _options(preset, tone, palette_off, clear))


def screen(paths, *, preset=2, tone=100, palette_off=False, clear=False):
    """The screen the loader leaves after showing the files, in turn, as `zrvl` would.

    paths: one path or bytes, or a list of them. Returns a Screen of colour numbers and
    the 16 palette registers' colours.
    """
    sources = [paths] if isinstance(paths, (str, os.PathLike, bytes, bytearray, memoryview)) else list(paths)
    files = []
    for source in sources:
        data, name = _read(source)
        files.append((data, _file_kind(name, data, None)))
    return _zrvl.screen_of(files, _options(preset, tone, palette_off, clear))


def encode(pictures):
    """The bytes of a picture file holding the pictures (zrvl.Picture, opened or made),
    in order. zrvl.Error when the file could not hold one as it is placed."""
    return _zrvl.encode(list(pictures))


def identify(data):
    """What a file's bytes are: ("zrv" | "p" | None, confidence 0..100 that the loader
    shows them as intended)."""
    kind, confidence = _zrvl.identify(bytes(data))
    return {_zrvl.FILE_ZRV: "zrv", _zrvl.FILE_P: "p"}.get(kind), confidence
