#!/usr/bin/python3
"""The web page in headless Chromium, against the real zrvl and pc98screen.

zrvl -K runs on the same files with the same options, each with PC98_SCREEN in a
temporary directory; at every key wait the test takes `pc98screen png` and the -I lines
printed since the last wait, then presses a key. The page, opened with ?exact, must show
the same pixels and the same lines at each of its stops: each picture of a .P file, each
.ZRV file. zrvl's second wait after a .P file's last picture, which shows nothing new,
has no stop of its own on the page.

Needs build/bin (scripts/build) and build-web (scripts/web build).
"""

import base64
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(ROOT, "build", "bin")
WEB = os.path.join(ROOT, "build-web")
SAMPLES = os.path.join(ROOT, "samples")
SAMPLE_FILES = ["CARD.ZRV", "LANDSCAP.ZRV", "MIXED.P", "TILES.P"]
TIMEOUT = 20
# The device's key_waiter, the process id of a program waiting for a key: after the planes
# (the 262,240 bytes of a version-1 device) and the key buffer (136 bytes).
KEY_WAITER_OFFSET = 262240 + 136


def run(args, **kwargs):
    """Runs a program to its end; its standard output, or an error naming it."""
    return subprocess.run(args, check=True, capture_output=True, **kwargs).stdout


def screen_rgb(png):
    """The pixels of a PNG file or PNG bytes as RGB bytes, and its size."""
    image = Image.open(io.BytesIO(png) if isinstance(png, bytes) else png).convert("RGB")
    return image.size, image.tobytes()


def pixel_difference(a, b):
    """None when two RGB pictures are the same, else what differs first."""
    if a[0] != b[0]:
        return f"size {a[0]} against {b[0]}"
    if a[1] == b[1]:
        return None
    width = a[0][0]
    count = sum(1 for i in range(0, len(a[1]), 3) if a[1][i:i + 3] != b[1][i:i + 3])
    first = next(i for i in range(0, len(a[1]), 3) if a[1][i:i + 3] != b[1][i:i + 3]) // 3
    return (f"{count} pixels differ, the first at ({first % width}, {first // width}): "
            f"{tuple(a[1][first * 3:first * 3 + 3])} against {tuple(b[1][first * 3:first * 3 + 3])}")


class ZrvlRun:
    """zrvl -K -I on files in a directory of its own, stepped one key wait at a time."""

    def __init__(self, directory, options, names):
        self.directory = directory
        self.env = dict(os.environ, PC98_SCREEN=os.path.join(directory, "screen"))
        # Line-buffered standard output, so that the -I lines are there at each wait.
        self.process = subprocess.Popen(
            ["stdbuf", "-oL", os.path.join(BIN, "zrvl"), "-K", "-I", *options, *names],
            cwd=directory, env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.output = b""
        self.reads = -1

    def _reads_done(self):
        with open(f"/proc/{self.process.pid}/io") as io_counts:
            for line in io_counts:
                if line.startswith("syscr:"):
                    return int(line.split()[1])
        return -1

    def _waiting(self):
        with open(self.env["PC98_SCREEN"], "rb") as device:
            device.seek(KEY_WAITER_OFFSET)
            raw = device.read(4)
        return len(raw) == 4 and int.from_bytes(raw, "little") == self.process.pid

    def next_wait(self):
        """Waits for the next key wait: True, or False once zrvl has ended."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self._take_output()
                return False
            try:
                if self._reads_done() > self.reads and self._waiting():
                    self._take_output()
                    return True
            except (FileNotFoundError, ProcessLookupError):
                pass
            time.sleep(0.002)
        raise AssertionError("zrvl neither waited for a key nor ended")

    def _take_output(self):
        while True:
            chunk = self.process.stdout.read()
            if not chunk:
                return
            self.output += chunk

    def finish(self):
        """Closes the pipes once zrvl has ended: its exit code."""
        self.process.stdin.close()
        code = self.process.wait()
        self.process.stdout.close()
        return code

    def press(self):
        self.reads = self._reads_done()
        self.process.stdin.write(b" ")
        self.process.stdin.flush()

    def screen(self):
        """What the screen shows, as pc98screen png has it."""
        return screen_rgb(run([os.path.join(BIN, "pc98screen"), "png", "-"], env=self.env))

    def info_blocks(self):
        """The -I lines printed so far, one text per picture."""
        return [b.decode("cp932").rstrip("\n") for b in re.findall(rb"Type     : .*?\n\n", self.output, re.S)]


def zrvl_stops(options, paths, fade=False):
    """zrvl's screens at its key waits, those after a .P file's last picture left out, each
    with the -I lines of the pictures drawn since the one before; then the screen it leaves.
    The files go in the order of their upper-case names, as the page takes them."""
    with tempfile.TemporaryDirectory() as directory:
        names = sorted((os.path.basename(p) for p in paths), key=str.upper)
        for path in paths:
            shutil.copy(path, directory)
        zrvl = ZrvlRun(directory, options, names)
        stops, seen = [], 0
        while zrvl.next_wait():
            blocks = zrvl.info_blocks()
            if len(blocks) > seen:
                stops.append((zrvl.screen(), blocks[seen:]))
                seen = len(blocks)
            zrvl.press()
        final = zrvl.screen()
        code = zrvl.finish()
        assert code == 0, f"zrvl ended with {code}"
        return stops, final


class Browser:
    """Headless Chromium through chromedriver, with a profile of its own."""

    def __init__(self, downloads):
        self.profile = tempfile.mkdtemp(prefix="zrvl-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for argument in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--disable-dev-shm-usage", f"--user-data-dir={self.profile}",
                         "--window-size=1400,1000"]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """The page in the browser, used as a person uses it, with ways to look at it."""

    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        self.wait_for(lambda: self.state() == "ready")

    def _data(self, name):
        return self.driver.execute_script(f"return document.body.dataset.{name} || ''")

    def state(self):
        return self._data("state")

    def stop(self):
        return int(self._data("stop") or -1)

    def wait_for(self, condition, message="the page did not answer"):
        WebDriverWait(self.driver, TIMEOUT, poll_frequency=0.01).until(lambda _: condition(), message)

    def _then_report(self, action, *states):
        before = int(self._data("reports") or 0)
        action()
        self.wait_for(lambda: int(self._data("reports") or 0) > before and self.state() in states)

    def open(self, paths):
        """Picks the files in the file input, and waits for the first stop."""
        field = self.driver.find_element(By.ID, "files")
        self._then_report(lambda: field.send_keys("\n".join(paths)), "shown", "empty")

    def key(self, key, *states):
        """Presses a key on the page and waits for what it does."""
        self._then_report(lambda: ActionChains(self.driver).send_keys(key).perform(), *(states or ("shown",)))

    def set_options(self, preset=None, tone=None, clear=None, fade=None, fade_tone=None):
        if preset is not None:
            Select(self.driver.find_element(By.ID, "preset")).select_by_value(str(preset))
        for field, value in (("tone", tone), ("fade-tone", fade_tone)):
            if value is not None:
                element = self.driver.find_element(By.ID, field)
                element.clear()
                element.send_keys(str(value), Keys.ENTER)
        for box, value in (("clear", clear), ("fade", fade)):
            element = self.driver.find_element(By.ID, box)
            if value is not None and element.is_selected() != value:
                element.click()

    def canvas(self):
        """The exact-pixel canvas as RGB."""
        url = self.driver.execute_script("return document.getElementById('screen').toDataURL('image/png')")
        return screen_rgb(base64.b64decode(url.split(",", 1)[1]))

    def info_blocks(self):
        """The -I lines the page shows for the stop's pictures, without its placement line."""
        texts = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#pictures pre")]
        return [re.sub(r"\nPlace .*$", "", t) for t in texts]

    def messages(self):
        return [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#messages li")]

    def click(self, button):
        self.driver.find_element(By.ID, button).click()


class PageTest(unittest.TestCase):
    """Shared fixture: one browser, the generated picture files, a downloads folder."""

    @classmethod
    def setUpClass(cls):
        for needed in (os.path.join(BIN, "zrvl"), os.path.join(WEB, "index.html")):
            if not os.path.exists(needed):
                raise RuntimeError(f"{needed} is missing: run scripts/build and scripts/web build first")
        cls.work = tempfile.mkdtemp(prefix="zrvl-web-test-")
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        cls.files = make_files(os.path.join(cls.work, "files"))
        cls.browser = Browser(cls.downloads)
        cls.url = "file://" + os.path.join(WEB, "index.html")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def page(self, query="?exact"):
        return Page(self.browser.driver, self.url + query)

    def assert_same_screen(self, page_screen, zrvl_screen, where):
        difference = pixel_difference(page_screen, zrvl_screen)
        self.assertIsNone(difference, f"{where}: the canvas is not the screen zrvl leaves: {difference}")

    def assert_stops(self, page, stops, label):
        """From the page's first stop on, every stop against zrvl's, then the end of the run."""
        for n, (screen, blocks) in enumerate(stops):
            if n > 0:
                page.key(" ")
            self.assertEqual(page.stop(), n)
            self.assert_same_screen(page.canvas(), screen, f"{label}, stop {n}")
            self.assertEqual(page.info_blocks(), blocks, f"{label}, stop {n}")
        page.key(" ", "end", "faded")

    def check_run(self, paths, zrvl_options, page_options, label):
        stops, _ = zrvl_stops(zrvl_options, paths)
        page = self.page()
        page.set_options(**page_options)
        page.open(paths)
        self.assert_stops(page, stops, label)
        return page


def make_files(directory):
    """Picture files of every kind, drawn with zrvpack-draw and packed with zrvpack; the
    kinds that zrvpack does not write are put together from its output byte by byte."""
    os.mkdir(directory)
    at = lambda name: os.path.join(directory, name)
    for drawing in ["landscape", "card", "badge", "tile0", "tile1", "tile2", "tile3", "tile4"]:
        run([os.path.join(BIN, "zrvpack-draw"), drawing, at(drawing + ".png")])

    def pack(out, *args):
        run([os.path.join(BIN, "zrvpack"), *args, "-o", at(out)], cwd=directory)
        with open(at(out), "rb") as packed:
            return packed.read()

    def write(name, data):
        with open(at(name), "wb") as out:
            out.write(data)

    tiles = [f"tile{n}.png" for n in range(5)]
    full = pack("PAL.ZRV", "landscape.png")
    pack("NOPAL.ZRV", "--kind", "zrv-nopal", "card.png")
    pack("BETA.ZRV", "--kind", "beta", "--at", "200,100", "badge.png")
    five = pack("FIVE.P", "--kind", "raw", *tiles)
    pack("KINDS.P", "landscape.png", "--kind", "beta", "--at", "256,168", "badge.png",
         "--kind", "zrv-nopal", "--at", "520,272", "tile3.png")
    pack("TILEHEAD.P", "--kind", "raw", "tile0.png", "tile1.png", "--kind", "zrv", "--at", "64,200",
         "badge.png", "--kind", "raw", "tile2.png")
    badge = pack("badge.zrv", "--at", "0,0", "badge.png")
    corner = pack("corner.zrv", "--kind", "zrv-nopal", "--at", "320,200", "tile3.png")
    os.remove(at("badge.zrv"))
    os.remove(at("corner.zrv"))
    # Seven tiles: the seventh starts a new row.
    write("SEVEN.P", five + five[:2 * 7168])
    # Two zrv pictures with five stray bytes between them.
    write("STRAY.ZRV", badge + b"\x00\x11\x22\x33\x44" + corner)
    # Palette values above 15, which show as their low four bits.
    high = bytearray(full)
    high[20 + 3 * 1] = 0x1F
    high[20 + 3 * 2 + 1] = 0x35
    high[20 + 3 * 15 + 2] = 0xF0
    write("HIGH.ZRV", bytes(high))
    # Placements off the screen: past the right edge and the foot, and to the left of it.
    for name, x0, y0 in (("EDGE.ZRV", 76, 380), ("LEFT.ZRV", -4, 10)):
        moved = bytearray(badge)
        moved[8:12] = x0.to_bytes(2, "little", signed=True) + y0.to_bytes(2, "little", signed=True)
        write(name, bytes(moved))
    # Damaged: an empty file, a picture cut short, tiles cut short.
    write("EMPTY.ZRV", b"")
    write("CUT.ZRV", full[:len(full) // 2])
    write("CUT.P", five[:2 * 7168 + 3000])
    return {name: at(name) for name in os.listdir(directory) if re.search(r"\.(ZRV|P)$", name)}


class Exactness(PageTest):
    """The canvas holds zrvl's screen at every stop, for the samples and every kind of file."""

    def test_samples_cleared_before_each_file(self):
        self.check_run([os.path.join(SAMPLES, n) for n in SAMPLE_FILES], ["-C"], {"clear": True}, "samples")

    def test_every_kind_of_file_cleared_before_each(self):
        names = ["BETA.ZRV", "EDGE.ZRV", "FIVE.P", "HIGH.ZRV", "KINDS.P", "LEFT.ZRV", "NOPAL.ZRV", "PAL.ZRV",
                 "SEVEN.P", "STRAY.ZRV", "TILEHEAD.P"]
        self.check_run([self.files[n] for n in names], ["-C"], {"clear": True}, "every kind")

    def test_pictures_pile_up_without_clear_in_a_preset_and_tone(self):
        names = ["BETA.ZRV", "HIGH.ZRV", "KINDS.P", "NOPAL.ZRV", "STRAY.ZRV"]
        self.check_run([self.files[n] for n in names], ["-P5", "-V50"], {"preset": 5, "tone": 50},
                       "preset 5 at tone 50")

    def test_palette_left_alone(self):
        names = ["NOPAL.ZRV", "PAL.ZRV"]
        self.check_run([self.files[n] for n in names], ["-C", "-P"], {"preset": -1, "clear": True}, "-P")

    def test_four_to_three_view_in_place_of_the_exact_canvas(self):
        page = self.page("")
        page.open([self.files["PAL.ZRV"]])
        driver = self.browser.driver
        self.assertFalse(driver.find_element(By.ID, "screen").is_displayed())
        view = driver.find_element(By.ID, "view")
        self.assertTrue(view.is_displayed())
        size = view.size
        self.assertAlmostEqual(size["width"] / size["height"], 4 / 3, places=2)


class Damage(PageTest):
    """A damaged file gives its line, shows what it holds, and the run goes on."""

    def test_damaged_files_give_their_line_and_the_next_file_shows(self):
        names = ["CUT.P", "CUT.ZRV", "EMPTY.ZRV", "NOPAL.ZRV"]
        page = self.check_run([self.files[n] for n in names], ["-C"], {"clear": True}, "damaged")
        messages = page.messages()
        self.assertEqual(len(messages), 3, messages)
        self.assertRegex(messages[0], r"^CUT\.P: the data ends inside picture 3 \(headerless tile, 112 × 128\); it is drawn as far")
        self.assertRegex(messages[1], r"^CUT\.ZRV: the data ends inside picture 1 \(zrv with palette, 640 × 400\); it is drawn as far")
        self.assertRegex(messages[2], r"^EMPTY\.ZRV: the file is empty")

    def test_a_file_of_another_kind_is_passed_over_with_its_line(self):
        other = os.path.join(self.work, "NOTE.TXT")
        with open(other, "w") as note:
            note.write("not a picture")
        stops, _ = zrvl_stops(["-C"], [self.files["BETA.ZRV"]])
        page = self.page()
        page.set_options(clear=True)
        page.open([other, self.files["BETA.ZRV"]])
        self.assertEqual(page.messages(), ["NOTE.TXT: not a .ZRV or .P file; passed over."])
        self.assert_same_screen(page.canvas(), stops[0][0], "after the other file")


class Paging(PageTest):
    """Forward and back, and Home, reach each stop as zrvl showed it."""

    def test_forward_back_and_home(self):
        paths = [os.path.join(SAMPLES, n) for n in SAMPLE_FILES]
        stops, _ = zrvl_stops([], paths)
        page = self.page()
        page.open(paths)
        for key, expected in ((Keys.ARROW_RIGHT, 1), (" ", 2), (" ", 3), (Keys.ARROW_RIGHT, 4),
                              (Keys.ARROW_LEFT, 3), (Keys.ARROW_LEFT, 2), (Keys.HOME, 0), (" ", 1),
                              (Keys.ARROW_LEFT, 0), (Keys.ARROW_LEFT, 0)):
            page.key(key)
            self.assertEqual(page.stop(), expected)
            self.assert_same_screen(page.canvas(), stops[expected][0], f"stop {expected} after {key!r}")
            self.assertEqual(page.info_blocks(), stops[expected][1])

    def test_buttons_page_as_the_keys_do(self):
        paths = [self.files["PAL.ZRV"], self.files["FIVE.P"]]
        stops, _ = zrvl_stops([], paths)
        page = self.page()
        page.open(paths)
        for button, expected in (("next", 1), ("next", 2), ("back", 1), ("first", 0)):
            page._then_report(lambda: page.click(button), "shown")
            self.assertEqual(page.stop(), expected)
            self.assert_same_screen(page.canvas(), stops[expected][0], f"stop {expected} after {button}")


class Fade(PageTest):
    """Past the last stop the closing fade runs, and ends where zrvl's ends."""

    def check_fade(self, zrvl_options, page_options):
        paths = [self.files["KINDS.P"]]
        stops, final = zrvl_stops(zrvl_options, paths)
        page = self.page()
        page.set_options(fade=True, **page_options)
        page.open(paths)
        for _ in stops[1:]:
            page.key(" ")
        started = time.monotonic()
        page.key(" ", "fading", "faded")
        page.wait_for(lambda: page.state() == "faded")
        elapsed = time.monotonic() - started
        self.assert_same_screen(page.canvas(), final, f"after the fade {zrvl_options}")
        return elapsed

    def test_fade_down_to_black(self):
        elapsed = self.check_fade(["-K0"], {"fade_tone": 0})
        # 20 steps at 56.42 Hz take about 354 ms; a fade that skipped its frames would take none.
        self.assertGreater(elapsed, 0.3)

    def test_fade_up_from_a_dim_tone(self):
        self.check_fade(["-V50", "-K100"], {"tone": 50, "fade_tone": 100})

    def test_back_after_the_fade_shows_the_last_stop_again(self):
        paths = [self.files["BETA.ZRV"]]
        stops, _ = zrvl_stops([], paths)
        page = self.page()
        page.set_options(fade=True, fade_tone=0)
        page.open(paths)
        page.key(" ", "fading", "faded")
        page.wait_for(lambda: page.state() == "faded")
        page.key(Keys.ARROW_LEFT)
        self.assert_same_screen(page.canvas(), stops[0][0], "back after the fade")


class Saving(PageTest):
    """The saved screen is pc98screen's picture; the saved picture is pngdsave's."""

    def download(self, button):
        before = set(os.listdir(self.downloads))
        self.browser.driver.find_element(By.ID, button).click()
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            new = [n for n in set(os.listdir(self.downloads)) - before if not n.endswith(".crdownload")]
            if new:
                return new[0], screen_rgb(os.path.join(self.downloads, new[0]))
            time.sleep(0.02)
        self.fail(f"{button} saved nothing")

    def test_save_screen_and_picture(self):
        path = self.files["KINDS.P"]
        stops, _ = zrvl_stops(["-C"], [path])
        page = self.page()
        page.set_options(clear=True)
        page.open([path])
        page.key(" ")
        page.key(" ")
        name, saved = self.download("save-screen")
        self.assertEqual(name, "KINDS-screen.png")
        self.assert_same_screen(saved, stops[2][0], "the saved screen")
        name, saved = self.download("save-picture")
        self.assertEqual(name, "KINDS-3.png")
        with tempfile.TemporaryDirectory() as directory:
            shutil.copy(path, directory)
            env = dict(os.environ, PC98_SCREEN=os.path.join(directory, "screen"))
            run([os.path.join(BIN, "zrvl"), "-C", "-Epngdsave", "KINDS.P"], cwd=directory, env=env,
                stdin=subprocess.DEVNULL)
            self.assertIsNone(pixel_difference(saved, screen_rgb(os.path.join(directory, "KINDS.PNG"))),
                              "the saved picture is not pngdsave's")


class Serving(PageTest):
    """scripts/web serve gives the same page on 127.0.0.1."""

    def test_served_page_shows_the_same_screen(self):
        port = free_port()
        server = subprocess.Popen([os.path.join(ROOT, "scripts", "web"), "serve", str(port)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and not port_open(port):
                time.sleep(0.05)
            page = Page(self.browser.driver, f"http://127.0.0.1:{port}/index.html?exact")
            stops, _ = zrvl_stops([], [self.files["PAL.ZRV"]])
            page.open([self.files["PAL.ZRV"]])
            self.assert_same_screen(page.canvas(), stops[0][0], "served page")
        finally:
            server.terminate()
            server.wait()


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    import socket
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed" + (f", {len(result.skipped)} skipped" if result.skipped else ""))
    sys.exit(1 if failed or result.testsRun == 0 else 0)
