"""Pillow opens and saves .ZRV and .P files once this module is imported.

    from PIL import Image
    import zrvl.pillow
    im = Image.open("samples/MIXED.P")      # mode "P", the first picture's 16 colours
    for frame in range(im.n_frames):
        im.seek(frame)                      # each picture at its own size
        print(im.size, im.info["kind"], im.info["placement"])

Each frame is a picture's colour numbers in its own palette (its own, or the preset it
is given, undimmed); im.info holds its "kind", "placement" (x, y), "whole" and
"shown_palette" (the registers it is shown in, 48 bytes of 8-bit red, green, blue).
Image.open(path, formats=["ZRVSCREEN"]) or open_screen() gives instead the whole
640 x 400 screen as `zrvl -C` leaves it.

im.save("X.ZRV") writes a mode "P" image of colour numbers 0..15 as one picture;
save_all=True with append_images writes several (a .P file). The save parameters kind
("zrv_palette" with the image's palette, "zrv" or "beta" shown in the preset, "raw_tile")
and placement ((x, y), x a multiple of 8) take one value for the first picture or a list
with one for each; without them each frame keeps the kind and placement in its info
(a new image: zrv_palette at (0, 0)).
"""

import io
import os

from PIL import Image, ImageFile, ImagePalette, ImageSequence

import zrvl

FORMAT = "ZRV"
SCREEN_FORMAT = "ZRVSCREEN"
# Headerless tiles, which any bytes could be, are opened only under their extension.
_LEAST_CONFIDENCE = 50


def _accept(prefix):
    # A picture file has no magic: _open reads the whole file and declines what it is not.
    return True


def _palette_bytes(triples):
    return bytes(value for triple in triples for value in triple)


def _set_mode(image, mode):
    # Pillow 10.1 made mode a read-only property of _mode.
    if isinstance(getattr(type(image), "mode", None), property):
        image._mode = mode
    else:
        image.mode = mode


def _file_bytes(image):
    """The file's bytes and its kind by name ("zrv", "p" or None); SyntaxError when it is
    no picture file."""
    name = image.filename or getattr(image.fp, "name", None)
    extension = os.path.splitext(os.fsdecode(name))[1].lower() if isinstance(name, (str, bytes, os.PathLike)) else ""
    kind = extension[1:] if extension in (".zrv", ".p") else None
    data = image.fp.read()
    if kind is None and zrvl.identify(data)[1] < _LEAST_CONFIDENCE:
        raise SyntaxError("not a .ZRV or .P picture file")
    return data, kind


def _replace_fp(image, pixels):
    """Reads the pixels from memory from now on; the file itself is no longer needed."""
    if image._exclusive_fp:
        image.fp.close()
    image.fp = io.BytesIO(pixels)
    image._exclusive_fp = True


# The raw decoder reads the pixels kept in memory (a mode given alone, not as a tuple,
# keeps Pillow from mapping the file itself in their place).
class ZrvImageFile(ImageFile.ImageFile):
    """The pictures of a .ZRV or .P file, one frame each."""

    format = FORMAT
    format_description = "PC-9801 ZRV pictures"
    _close_exclusive_fp_after_loading = False

    def _open(self):
        data, kind = _file_bytes(self)
        try:
            self._pictures = zrvl.open(data, kind=kind).pictures
        except zrvl.Error as e:
            raise SyntaxError(f"not a picture file: {e}") from e
        if not self._pictures:
            raise SyntaxError("no picture in the file")
        _replace_fp(self, b"")  # each frame's pixels replace it as it loads
        self._frame = -1
        self.seek(0)

    @property
    def n_frames(self):
        return len(self._pictures)

    @property
    def is_animated(self):
        return len(self._pictures) > 1

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        picture = self._pictures[frame]
        self._frame = frame
        self._size = (picture.width, picture.height)
        _set_mode(self, "P")
        self.palette = ImagePalette.raw("RGB", _palette_bytes(picture.palette))
        self.info = {
            "kind": picture.kind,
            "placement": (picture.x, picture.y),
            "whole": picture.whole,
            "shown_palette": _palette_bytes(picture.shown_palette),
        }
        self.im = None
        self.tile = [("raw", (0, 0) + self._size, 0, "P")]

    def load(self):
        if self.tile:
            try:
                self.fp = io.BytesIO(bytes(self._pictures[self._frame].pixels))
            except zrvl.Error as e:
                raise OSError(f"picture {self._frame} lies partly outside the screen: {e}") from e
        return super().load()

    def tell(self):
        return self._frame


class ZrvScreenImageFile(ImageFile.ImageFile):
    """The 640 x 400 screen a .ZRV or .P file leaves, as `zrvl -C` shows it."""

    format = SCREEN_FORMAT
    format_description = "PC-9801 screen of ZRV pictures"

    def _open(self):
        data, _ = _file_bytes(self)
        try:
            screen = zrvl.screen(data, clear=True)
        except zrvl.Error as e:
            raise SyntaxError(f"not a picture file: {e}") from e
        _replace_fp(self, bytes(screen.pixels))
        self._size = (screen.width, screen.height)
        _set_mode(self, "P")
        self.palette = ImagePalette.raw("RGB", _palette_bytes(screen.palette))
        self.tile = [("raw", (0, 0) + self._size, 0, "P")]


def open_screen(path, *, preset=2, tone=100, palette_off=False, clear=True):
    """The screen the files leave (one path or several, drawn in turn), as a mode "P"
    image of 640 x 400 in the 16 palette registers; the options are zrvl.screen's."""
    screen = zrvl.screen(path, preset=preset, tone=tone, palette_off=palette_off, clear=clear)
    image = Image.frombytes("P", (screen.width, screen.height), bytes(screen.pixels))
    image.putpalette(_palette_bytes(screen.palette))
    return image


def _each(value, index):
    """A save parameter's value for picture `index`: one for the first, or a list."""
    if isinstance(value, list):
        return value[index] if index < len(value) else None
    return value if index == 0 else None


def _picture(frame, index, params):
    if frame.mode != "P":
        raise OSError(f"cannot write mode {frame.mode} as {FORMAT}: a picture is colour numbers of a "
                      "16-colour palette (convert it to mode P with at most 16 colours)")
    width, height = frame.size
    pixels = frame.tobytes()
    highest = max(pixels, default=0)
    if highest > 15:
        raise ValueError(f"cannot write colour number {highest} as {FORMAT}: a picture has 16 colours, 0..15")
    kind = _each(params.get("kind"), index) or frame.info.get("kind", "zrv_palette")
    x, y = _each(params.get("placement"), index) or frame.info.get("placement", (0, 0))
    rgb = list(frame.getpalette("RGB") or [])[:48]
    rgb += [0] * (48 - len(rgb))
    palette = [tuple(round(v / 17) for v in rgb[i:i + 3]) for i in range(0, 48, 3)]
    try:
        return zrvl.Picture(width, height, pixels, kind=kind, x=x, y=y, palette=palette)
    except zrvl.Error as e:
        raise ValueError(f"cannot write picture {index} as {FORMAT}: {e}") from e


def _write(pictures, fp):
    try:
        fp.write(zrvl.encode(pictures))
    except zrvl.Error as e:
        raise ValueError(f"cannot write as {FORMAT}: {e}") from e


def _save(im, fp, filename):
    _write([_picture(im, 0, im.encoderinfo)], fp)


def _save_all(im, fp, filename):
    params = im.encoderinfo
    pictures = []
    for image in [im] + list(params.get("append_images", [])):
        for frame in ImageSequence.Iterator(image):
            pictures.append(_picture(frame, len(pictures), params))
    _write(pictures, fp)


Image.register_open(FORMAT, ZrvImageFile, _accept)
Image.register_save(FORMAT, _save)
Image.register_save_all(FORMAT, _save_all)
Image.register_extensions(FORMAT, [".zrv", ".p"])
Image.register_open(SCREEN_FORMAT, ZrvScreenImageFile, _accept)
