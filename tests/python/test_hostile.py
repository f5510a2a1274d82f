"""Hostile bytes raise an exception or open, and never bring the interpreter down."""

import random

import pytest
from PIL import Image, UnidentifiedImageError

import zrvl
import zrvl.pillow
from conftest import SAMPLE_FILES


def mutations(rng, data):
    """The sample cut short, with random bytes changed, grown, or replaced by noise."""
    yield data[:rng.randrange(len(data))]
    changed = bytearray(data)
    for _ in range(rng.randint(1, 16)):
        changed[rng.randrange(len(changed))] = rng.randrange(256)
    yield bytes(changed)
    yield data + bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))
    yield bytes(rng.randrange(256) for _ in range(rng.randint(0, 4096)))


def every_part(data, kind, path):
    """Everything the module and the plugin read of a file."""
    try:
        opened = zrvl.open(data, kind=kind)
        for picture in opened.pictures:
            (picture.rect, picture.palette, picture.shown_palette, picture.whole)
            try:
                bytes(picture.pixels)
            except zrvl.Error:
                pass
        zrvl.screen(data)
        zrvl.encode(opened.pictures)
    except zrvl.Error as e:
        assert e.message
    path.write_bytes(data)
    try:
        with Image.open(path) as im:
            for frame in range(im.n_frames):
                im.seek(frame)
                im.load()
    except (UnidentifiedImageError, OSError):
        pass


@pytest.mark.parametrize("sample", SAMPLE_FILES, ids=lambda p: p.name)
def test_mutated_samples(sample, tmp_path):
    rng = random.Random(sample.name)
    data = sample.read_bytes()
    kind = sample.suffix[1:].lower()
    for _ in range(25):
        for n, mutated in enumerate(mutations(rng, data)):
            every_part(mutated, kind, tmp_path / f"HOSTILE{n}.{kind.upper()}")
