"""pc98screen record's recordings as headless Chromium plays them: the card's fade, a
short recording that loops, played over and over in an <img>, its loop timed from the
page's screenshots over many loops. A GIF and a WebP each loop in the machine's time
within 10 %, the fade's quick steps and all; a GIF of every display frame (--every-frame)
plays slower, as the browser shows its delays of 1 hundredth as a tenth of a second.

Needs build/bin (scripts/build).
"""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

from page_support import BIN, SAMPLES, Browser

FRAME_RATE = 56.42
SECONDS = 0.5  # the recording's length: the loader's start, the card a moment, its fade, black
MACHINE_MS = round(SECONDS * FRAME_RATE) * 1000 / FRAME_RATE  # as pc98screen counts display frames
WATCH_SECONDS = 10


class Recordings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(BIN, "pc98screen")):
            raise RuntimeError("build/bin/pc98screen is missing: run scripts/build first")
        cls.work = tempfile.mkdtemp(prefix="zrvl-recording-test-")
        cls.browser = Browser(os.path.join(cls.work, "downloads"))
        with open(os.path.join(cls.work, "page.html"), "w") as page:
            page.write("<!doctype html><title>recording</title><body style='margin:0;background:#fff'>")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def record(self, name, *options):
        """`zrvl -C -K0 CARD.ZRV` recorded for SECONDS on a device of its own, a key at once."""
        env = dict(os.environ, PC98_SCREEN=os.path.join(self.work, name + ".dev"))
        path = os.path.join(self.work, name)
        command = [os.path.join(BIN, "pc98screen"), "record", path, f"--max={SECONDS}", "--max-pause=3", *options,
                   "--run", "--", "sh", "-c", '"$0" -C -K0 "$1" && sleep 1',
                   os.path.join(BIN, "zrvl"), os.path.join(SAMPLES, "CARD.ZRV")]
        subprocess.run(command, env=env, input=b"x", check=True, capture_output=True)
        return path

    def loop_ms(self, path):
        """The loop's length as the page plays it: the card's appearances (black to bright)
        in screenshots taken as fast as they come, the first to the last over their count."""
        driver = self.browser.driver
        driver.get("file://" + os.path.join(self.work, "page.html"))
        driver.execute_script("const i = new Image(); i.src = arguments[0]; document.body.replaceChildren(i);",
                              "file://" + path)
        appearances, bright_before = [], None
        end = time.monotonic() + WATCH_SECONDS
        while time.monotonic() < end:
            shot = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert("L")
            now = time.monotonic()
            bright = max(shot.crop((0, 0, 640, 400)).resize((64, 40)).getdata()) > 40
            if bright and bright_before is False:
                appearances.append(now)
            bright_before = bright
        self.assertGreaterEqual(len(appearances), 5, "the recording loops in the page")
        return (appearances[-1] - appearances[0]) * 1000 / (len(appearances) - 1)

    def test_a_gif_loops_in_the_machines_time(self):
        played = self.loop_ms(self.record("fade.gif"))
        self.assertLess(abs(played - MACHINE_MS), MACHINE_MS / 10, f"{played:.0f} ms a loop against {MACHINE_MS:.0f}")

    def test_a_webp_loops_in_the_machines_time(self):
        played = self.loop_ms(self.record("fade.webp"))
        self.assertLess(abs(played - MACHINE_MS), MACHINE_MS / 10, f"{played:.0f} ms a loop against {MACHINE_MS:.0f}")

    def test_every_frame_plays_slower(self):
        played = self.loop_ms(self.record("every.gif", "--every-frame"))
        self.assertGreater(played, MACHINE_MS * 1.1, f"{played:.0f} ms a loop against {MACHINE_MS:.0f}")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed" + (f", {len(result.skipped)} skipped" if result.skipped else ""))
    sys.exit(1 if failed or result.testsRun == 0 else 0)
