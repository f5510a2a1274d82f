"""What every Python test shares: the samples, the built programs, generated picture files
and the screen `zrvl -C` leaves as `pc98screen png` writes it."""

import os
import pathlib
import random
import subprocess

import pytest
from PIL import Image

import zrvl

SAMPLES = pathlib.Path(os.environ["ZRVL_SAMPLES"])
BIN = pathlib.Path(os.environ["ZRVL_BIN"])
SAMPLE_FILES = sorted(SAMPLES.glob("*.ZRV")) + sorted(SAMPLES.glob("*.P"))


def loader_screen(picture_file, tmp_path):
    """The RGB screen that `zrvl -C FILE` leaves on a device of its own."""
    env = dict(os.environ, PC98_SCREEN=str(tmp_path / "device"))
    subprocess.run([BIN / "zrvl", "-C", str(picture_file)], env=env, check=True, capture_output=True)
    png = tmp_path / "screen.png"
    subprocess.run([BIN / "pc98screen", "png", str(png)], env=env, check=True, capture_output=True)
    with Image.open(png) as image:
        return image.convert("RGB")


def random_picture(rng, kind):
    """A picture of the kind with random colour numbers, placement and palette."""
    if kind == "raw_tile":
        width, height, x, y = 112, 128, -1, -1
    else:
        width, height = 8 * rng.randint(1, 20), rng.randint(1, 120)
        x, y = 8 * rng.randint(0, (640 - width) // 8), rng.randint(0, 400 - height)
    pixels = bytes(rng.randrange(16) for _ in range(width * height))
    palette = [tuple(rng.randrange(16) for _ in range(3)) for _ in range(16)]
    return zrvl.Picture(width, height, pixels, kind=kind, x=x, y=y, palette=palette)


def generated_files(tmp_path):
    """A .ZRV file of each kind and a .P file of them all, of fixed random pictures."""
    rng = random.Random(1)
    kinds = ["raw_tile", "zrv_palette", "zrv", "beta"]  # a raw tile only before any header
    pictures = [random_picture(rng, kind) for kind in kinds]
    files = []
    for kind, picture in zip(kinds, pictures):
        files.append(tmp_path / f"{kind.upper()}.ZRV")
        files[-1].write_bytes(zrvl.encode([picture]))
    files.append(tmp_path / "ALL.P")
    files[-1].write_bytes(zrvl.encode(pictures))
    return files


@pytest.fixture(params=SAMPLE_FILES + ["generated"], ids=lambda p: getattr(p, "name", p))
def picture_files(request, tmp_path):
    """Each sample alone, then the generated files together."""
    return generated_files(tmp_path) if request.param == "generated" else [request.param]
