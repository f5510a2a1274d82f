"""zrvl: the pictures, palettes, steps and screens of files, against the loader's screen."""

import numpy
import pytest

import zrvl
from conftest import SAMPLES, loader_screen


def rgb_of(indexed, palette):
    """An (height, width, 3) array of colour numbers shown in 16 (red, green, blue)."""
    return numpy.asarray(palette, dtype=numpy.uint8)[numpy.asarray(indexed)]


def test_screen_is_what_the_loader_leaves(picture_files, tmp_path):
    for path in picture_files:
        screen = zrvl.screen(path, clear=True)
        assert (screen.width, screen.height) == (640, 400)
        assert numpy.array_equal(rgb_of(screen, screen.palette), numpy.asarray(loader_screen(path, tmp_path)))


def test_each_picture_is_what_the_loader_shows(picture_files, tmp_path):
    # Each picture as the loader shows it at the end of the file cut after it.
    for path in picture_files:
        pictures = zrvl.open(path).pictures
        for n, picture in enumerate(pictures):
            cut = tmp_path / f"CUT{n}.P"
            cut.write_bytes(zrvl.encode(pictures[:n + 1]))
            x, y, width, height = picture.rect
            shown = numpy.asarray(loader_screen(cut, tmp_path))[y:y + height, x:x + width]
            assert numpy.array_equal(rgb_of(picture, picture.shown_palette), shown), f"{path.name} picture {n}"


def test_each_step_holds_the_picture_drawn(picture_files):
    for path in picture_files:
        opened = zrvl.open(path)
        drawn = [step for step in opened.steps if step.kind == "picture"]
        assert [step.picture for step in drawn] == list(range(len(opened.pictures)))
        for step in drawn:
            picture = opened.pictures[step.picture]
            x, y, width, height = picture.rect
            assert numpy.array_equal(numpy.asarray(step.screen)[y:y + height, x:x + width], numpy.asarray(picture))
            assert step.screen.palette == picture.shown_palette
            assert picture.shown_palette == [tuple(17 * v for v in rgb) for rgb in picture.shown_palette_values]


@pytest.mark.parametrize("name, steps", [
    ("CARD.ZRV", ["picture", "file_end"]),
    ("MIXED.P", ["picture", "key_wait"] * 3 + ["file_end"]),
])
def test_steps_are_the_loaders_waits(name, steps):
    assert [step.kind for step in zrvl.open(SAMPLES / name).steps] == steps


def test_options_are_the_loaders():
    card = SAMPLES / "CARD.ZRV"
    own = zrvl.open(card).pictures[0]
    dim = zrvl.open(card, tone=50).pictures[0]
    assert dim.palette_values == own.palette_values
    assert dim.shown_palette_values == [tuple(v * 50 // 100 for v in rgb) for rgb in own.palette_values]
    off = zrvl.screen(card, palette_off=True)
    assert off.palette == [(0, 0, 0)] * 16


def test_pixels_are_a_memoryview_numpy_takes_without_a_copy():
    picture = zrvl.open(SAMPLES / "MIXED.P").pictures[1]
    view = picture.pixels
    assert (view.format, view.shape, view.readonly) == ("B", (picture.height, picture.width), True)
    assert numpy.shares_memory(numpy.asarray(picture), numpy.asarray(view))


def test_bytes_open_as_the_file_does():
    path = SAMPLES / "MIXED.P"
    from_bytes = zrvl.open(path.read_bytes())
    assert [step.kind for step in from_bytes.steps] == [step.kind for step in zrvl.open(path).steps]
    assert zrvl.identify(path.read_bytes())[0] == "p"
    assert zrvl.identify(b"") == (None, 0)


def test_encode_gives_back_the_files_bytes():
    for name in ("CARD.ZRV", "MIXED.P"):
        data = (SAMPLES / name).read_bytes()
        assert zrvl.encode(zrvl.open(data).pictures) == data


@pytest.mark.parametrize("call, code", [
    (lambda: zrvl.open(SAMPLES / "CARD.ZRV", preset=7), 8),
    (lambda: zrvl.open(SAMPLES / "CARD.ZRV", tone=101), 8),
    (lambda: zrvl.encode([zrvl.Picture(8, 1, bytes(8), x=4)]), 11),
    (lambda: zrvl.encode([zrvl.Picture(8, 1, bytes(8), y=400)]), 11),
], ids=["preset out of range", "tone out of range", "x off the byte columns", "below the screen"])
def test_failures_carry_the_librarys_code_and_message(call, code):
    with pytest.raises(zrvl.Error) as caught:
        call()
    assert caught.value.code == code
    assert caught.value.message and str(caught.value) == caught.value.message


@pytest.mark.parametrize("arguments", [
    dict(width=8, height=2, pixels=bytes(8)),
    dict(width=8, height=1, pixels=bytes([16] * 8)),
    dict(width=8, height=1, pixels=bytes(8), kind="jpeg"),
    dict(width=8, height=1, pixels=bytes(8), palette=[(0, 0, 16)] * 16),
    dict(width=8, height=1, pixels=bytes(8), palette=[(0, 0, 0)] * 15),
], ids=["too few pixels", "colour 16", "no such kind", "palette value 16", "15 palette entries"])
def test_pictures_made_wrong_are_refused(arguments):
    with pytest.raises(ValueError):
        zrvl.Picture(**arguments)
