"""The module imports from a prefix install alone, as the README says to set it up."""

import os
import pathlib
import subprocess
import sys

BUILD = pathlib.Path(os.environ["ZRVL_BUILD_DIR"])
SAMPLES = pathlib.Path(os.environ["ZRVL_SAMPLES"])


def test_import_from_a_clean_prefix_install(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([os.environ["ZRVL_CMAKE"], "--install", str(BUILD), "--prefix", str(prefix), "--component",
                    "python"], check=True, capture_output=True)
    env = {key: value for key, value in os.environ.items() if key not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(prefix / "lib/python3/dist-packages")
    shown = subprocess.run([sys.executable, "-c", "from PIL import Image; import zrvl.pillow; "
                            f"im = Image.open({str(SAMPLES / 'MIXED.P')!r}); print(im.mode, im.n_frames, im.size); "
                            "import zrvl; print(zrvl.__file__)"], cwd=tmp_path, env=env, check=True,
                           capture_output=True, text=True)
    assert shown.stdout.splitlines()[0] == "P 3 (640, 400)"
    assert shown.stdout.splitlines()[1].startswith(str(prefix))
