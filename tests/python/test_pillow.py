"""zrvl.pillow: Pillow opens the pictures as mode P frames and saves them back."""

import numpy
import pytest
from PIL import Image, ImageSequence

import zrvl
import zrvl.pillow
from conftest import SAMPLES, SAMPLE_FILES, loader_screen


def screens(path):
    return [(bytes(step.screen.pixels), step.screen.palette) for step in zrvl.open(path).steps]


def test_frames_are_the_pictures(picture_files):
    for path in picture_files:
        pictures = zrvl.open(path).pictures
        with Image.open(path) as im:
            assert (im.format, im.n_frames, im.is_animated) == ("ZRV", len(pictures), len(pictures) > 1)
            for n, (frame, picture) in enumerate(zip(ImageSequence.Iterator(im), pictures)):
                assert im.tell() == n
                assert (frame.mode, frame.size) == ("P", (picture.width, picture.height))
                assert frame.tobytes() == bytes(picture.pixels)
                assert frame.getpalette()[:48] == [v for rgb in picture.palette for v in rgb]
                assert frame.info["kind"] == picture.kind
                assert frame.info["placement"] == (picture.x, picture.y)
                assert frame.info["shown_palette"] == bytes(v for rgb in picture.shown_palette for v in rgb)


def test_the_screen_opens_as_the_loader_leaves_it(tmp_path):
    path = SAMPLES / "MIXED.P"
    with Image.open(path, formats=["ZRVSCREEN"]) as im:
        assert (im.mode, im.size) == ("P", (640, 400))
        assert numpy.array_equal(numpy.asarray(im.convert("RGB")), numpy.asarray(loader_screen(path, tmp_path)))
    assert zrvl.pillow.open_screen(path).tobytes() == bytes(zrvl.screen(path, clear=True).pixels)


@pytest.mark.parametrize("path", SAMPLE_FILES, ids=lambda p: p.name)
def test_open_and_save_shows_as_before(path, tmp_path):
    out = tmp_path / path.name
    with Image.open(path) as im:
        im.save(out, save_all=True)
    assert screens(out) == screens(path)


def test_one_colour_number_edited_changes_that_pixel_only(tmp_path):
    out = tmp_path / "CARD.ZRV"
    with Image.open(SAMPLES / "CARD.ZRV") as im:
        before = numpy.asarray(im).copy()
        im.putpixel((100, 50), (im.getpixel((100, 50)) + 1) % 16)
        im.save(out)
    after = numpy.asarray(zrvl.open(out).pictures[0])
    assert list(zip(*numpy.nonzero(after != before))) == [(50, 100)]
    assert after[50, 100] == (before[50, 100] + 1) % 16


def test_save_all_appends_the_images_as_pictures(tmp_path):
    first = Image.new("P", (16, 8), 3)
    first.putpalette([15 * 17, 0, 0] * 16)
    second = Image.new("P", (8, 8), 5)
    first.save(tmp_path / "TWO.P", save_all=True, append_images=[second],
               kind=["zrv_palette", "zrv"], placement=[(8, 16), (24, 32)])
    pictures = zrvl.open(tmp_path / "TWO.P").pictures
    assert [(p.kind, p.rect) for p in pictures] == [("zrv_palette", (8, 16, 16, 8)), ("zrv", (24, 32, 8, 8))]
    assert pictures[0].palette_values == [(15, 0, 0)] * 16
    assert bytes(pictures[1].pixels) == bytes([5] * 64)


@pytest.mark.parametrize("image, params, error", [
    (Image.new("RGB", (8, 8)), {}, OSError),
    (Image.new("L", (8, 8)), {}, OSError),
    (Image.new("P", (8, 8), 16), {}, ValueError),
    (Image.new("P", (8, 8)), {"placement": (4, 0)}, ValueError),
    (Image.new("P", (8, 8)), {"kind": "gif"}, ValueError),
], ids=["RGB", "L", "colour 16", "x off the byte columns", "no such kind"])
def test_images_a_picture_cannot_hold_are_refused(image, params, error, tmp_path):
    out = tmp_path / "X.ZRV"
    with pytest.raises(error):
        image.save(out, **params)
    assert not out.exists()
