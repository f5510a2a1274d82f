#!/usr/bin/python3
"""The web page in headless Chromium, against the real zrvl and pc98screen.

zrvl -K runs on the same files with the same options, each with PC98_SCREEN in a
temporary directory; at every key wait the test takes `pc98screen png` and the -I lines
printed since the last wait, then presses a key. The page must show the same pixels and
the same lines at each of its stops: each picture of a .P file, each .ZRV file. zrvl's
second wait after a .P file's last picture, which shows nothing new, has no stop of its
own on the page. Beyond that: the page as a person uses it, with the keyboard alone, at
the sizes of a phone and of a 4K screen, with a 700 MB file, through axe-core, and its
downloads against the native PNGs byte for byte.

Needs build/bin (scripts/build) and build-web (scripts/web build).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from page_support import (BIN, ROOT, SAMPLE_FILES, SAMPLES, TIMEOUT, WEB, Browser, Page, free_port, make_files,
                          pixel_difference, png_chunks, port_open, run, scaled, zrvl_screen, zrvl_stops)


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
        cls.samples = [os.path.join(SAMPLES, n) for n in SAMPLE_FILES]
        cls.browser = Browser(cls.downloads)
        cls.url = "file://" + os.path.join(WEB, "index.html")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def tearDown(self):
        self.browser.usual_viewport()

    def page(self, query=""):
        return Page(self.browser.driver, self.url + query)

    def assert_same_screen(self, page_screen, zrvl_screen, where):
        difference = pixel_difference(page_screen, zrvl_screen)
        self.assertIsNone(difference, f"{where}: the canvas is not the screen zrvl leaves: {difference}")

    def assert_stops(self, page, stops, label, four_three=False):
        """From the page's first stop on, every stop against zrvl's, then the end of the run."""
        for n, stop in enumerate(stops):
            if n > 0:
                page.key(" ")
            self.assertEqual(page.stop(), n)
            self.assert_same_screen(page.canvas(), stop.screen43 if four_three else stop.screen, f"{label}, stop {n}")
            self.assertEqual(page.info_blocks(), stop.blocks, f"{label}, stop {n}")
        page.key(" ", "end", "faded")

    def check_run(self, paths, zrvl_options, page_options, label):
        stops, _ = zrvl_stops(zrvl_options, paths)
        page = self.page()
        page.set_options(**page_options)
        page.open(paths)
        self.assert_stops(page, stops, label)
        return page

    def download(self, page, button):
        """Presses a save button: the name and bytes of the file the browser saved."""
        before = set(os.listdir(self.downloads))
        page.click(button)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            new = [n for n in set(os.listdir(self.downloads)) - before if not n.endswith(".crdownload")]
            if new:
                path = os.path.join(self.downloads, new[0])
                time.sleep(0.05)
                with open(path, "rb") as saved:
                    data = saved.read()
                os.remove(path)
                return new[0], data
            time.sleep(0.02)
        self.fail(f"{button} saved nothing")


class Exactness(PageTest):
    """The canvas holds zrvl's screen at every stop, for the samples and every kind of file."""

    def test_samples_cleared_before_each_file(self):
        self.check_run(self.samples, ["-C"], {"clear": True}, "samples")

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

    def test_four_to_three_is_the_screen_that_pc98screen_png_aspect_writes(self):
        stops, _ = zrvl_stops([], self.samples)
        page = self.page()
        Select(page.element("shape")).select_by_value("4:3")
        page.open(self.samples)
        self.assert_stops(page, stops, "4:3", four_three=True)
        size = page.element("screen").size
        self.assertAlmostEqual(size["width"] / size["height"], 4 / 3, places=2)


class Sizes(PageTest):
    """At any window size the picture fits without scrolling sideways, at the largest whole
    scale that fits, pixel for pixel the native screen enlarged; the column fills the rest."""

    SIZES = [
        {"name": "phone", "width": 375, "height": 667, "ratio": 1},
        {"name": "phone, two device pixels a pixel", "width": 375, "height": 667, "ratio": 2},
        {"name": "laptop", "width": 1366, "height": 768, "ratio": 1},
        {"name": "desktop", "width": 1920, "height": 1080, "ratio": 1},
        {"name": "4K", "width": 3840, "height": 2160, "ratio": 1},
    ]

    def layout(self, page):
        return page.js("""
            const box = document.getElementById('screen').getBoundingClientRect();
            const side = document.querySelector('aside').getBoundingClientRect();
            return {left: box.left, top: box.top, width: box.width, height: box.height, sideRight: side.right,
                    sideLeft: side.left, scrollWidth: document.documentElement.scrollWidth,
                    innerWidth: innerWidth, innerHeight: innerHeight, gridWidth: document.getElementById('view').clientWidth};
        """)

    def test_each_size_at_every_stop(self):
        stops, _ = zrvl_stops([], self.samples)
        for size in self.SIZES:
            with self.subTest(size["name"]):
                self.browser.viewport(size["width"], size["height"], size["ratio"])
                page = self.page()
                page.open(self.samples)
                box = self.layout(page)
                self.assertLessEqual(box["scrollWidth"], box["innerWidth"], "the page scrolls sideways")
                self.assertLessEqual(box["left"] + box["width"], box["innerWidth"] + 0.5)
                self.assertLessEqual(box["top"] + box["height"], box["innerHeight"] + 0.5, "the picture runs off the foot")
                scale = box["width"] * size["ratio"] / 640
                if box["width"] < 640:
                    self.assertAlmostEqual(box["width"], box["gridWidth"], delta=1, msg="a small picture not fitted")
                    continue
                self.assertEqual(scale, int(scale), "not a whole scale")
                bigger = int(scale) + 1
                self.assertTrue(bigger * 640 / size["ratio"] > box["gridWidth"] or
                                bigger * 400 / size["ratio"] > box["innerHeight"] - box["top"],
                                f"{bigger}× would fit too")
                if size["name"] == "4K":
                    self.assertEqual(scale, 5)
                    self.assertGreater(box["sideLeft"], box["left"] + box["width"], "the column is not beside")
                    self.assertGreater(box["sideRight"], box["innerWidth"] - 40, "a gap right of the column")
                if size["ratio"] != 1:
                    continue  # a screenshot is in the window's pixels
                for n, stop in enumerate(stops):
                    if n > 0:
                        page.key(" ")
                    shown, _ = page.shown_screen()
                    difference = pixel_difference(shown, scaled(stop.screen, int(scale)))
                    self.assertIsNone(difference, f"stop {n} at {int(scale)}×: {difference}")

    def test_a_chosen_zoom_and_the_four_to_three_shape(self):
        stops, _ = zrvl_stops([], [self.files["PAL.ZRV"]])
        self.browser.viewport(3840, 2160)
        page = self.page()
        page.open([self.files["PAL.ZRV"]])
        for zoom, shape, expected in (("1", "1:1", stops[0].screen), ("3", "4:3", stops[0].screen43)):
            Select(page.element("zoom")).select_by_value(zoom)
            Select(page.element("shape")).select_by_value(shape)
            shown, scale = page.shown_screen()
            self.assertEqual(scale, int(zoom))
            self.assertIsNone(pixel_difference(shown, scaled(expected, int(zoom))), f"{zoom}× in {shape}")
        self.assertLessEqual(self.layout(page)["scrollWidth"], 3840, "a chosen zoom makes the page scroll")

    def test_full_screen_on_the_button_and_f(self):
        page = self.page()
        page.open([self.files["PAL.ZRV"]])
        page.click("fullscreen")
        page.wait_for(lambda: page.js("return document.fullscreenElement && document.fullscreenElement.id") == "stage")
        box = self.layout(page)
        self.assertEqual(box["width"], 640 * int(min(box["innerWidth"] / 640, box["innerHeight"] / 400)))
        page.element("stage").send_keys("f")
        page.wait_for(lambda: page.js("return document.fullscreenElement") is None)
        self.assertEqual(page.element("fullscreen").get_attribute("aria-pressed"), "false")


class Keyboard(PageTest):
    """The page with the keyboard alone: every control in reach, keys acting only where they
    should, the focus kept and shown."""

    CONTROLS = ["open", "samples", "first", "back", "next", "last", "goto", "stage", "preset", "tone", "clear",
                "fade", "fade-tone", "shape", "zoom", "fullscreen", "save-screen", "save-picture", "strip"]

    def tab(self, page):
        ActionChains(self.browser.driver).send_keys(Keys.TAB).perform()
        return page.focused()

    def test_tab_reaches_each_control_in_order_with_a_visible_ring(self):
        page = self.page()
        page.open(self.samples)
        page.js("document.activeElement.blur()")
        reached = []
        for _ in range(40):
            focused = self.tab(page)
            if focused in self.CONTROLS and focused not in reached:
                reached.append(focused)
                ring = page.js("return getComputedStyle(document.activeElement).outlineStyle")
                self.assertNotEqual(ring, "none", f"{focused} shows no focus ring")
            if focused == "strip":
                break
        self.assertEqual(reached, self.CONTROLS)

    def test_the_first_stop_of_tab_is_the_visible_open_button(self):
        page = self.page()
        self.assertEqual(self.tab(page), "open")
        self.assertTrue(page.element("open").is_displayed())

    def test_space_ticks_a_focused_box_and_saves_from_a_focused_button(self):
        page = self.page()
        page.open(self.samples)
        page.key(" ")
        clear = page.element("clear")
        page.then_report(lambda: clear.send_keys(" "), "shown")  # ticking it runs the files again
        self.assertTrue(clear.is_selected())
        self.assertEqual(page.stop(), 1)
        self.assertEqual(page.focused(), "clear")
        before = set(os.listdir(self.downloads))
        page.element("save-screen").send_keys(" ")
        page.wait_for(lambda: any(n.endswith(".png") for n in set(os.listdir(self.downloads)) - before))
        self.assertEqual(page.stop(), 1, "Space on the button moved on")

    def test_paging_keys_and_the_go_to_field(self):
        stops, _ = zrvl_stops([], self.samples)
        page = self.page()
        page.open(self.samples)
        last = len(stops) - 1
        for key, expected in ((Keys.END, last), (Keys.PAGE_UP, last - 1), (Keys.HOME, 0), (Keys.PAGE_DOWN, 1),
                              (Keys.ARROW_RIGHT, 2), (Keys.ARROW_LEFT, 1)):
            page.key(key)
            self.assertEqual(page.stop(), expected, f"after {key!r}")
            self.assert_same_screen(page.canvas(), stops[expected].screen, f"stop {expected}")
        field = page.element("goto")
        field.clear()
        page.then_report(lambda: field.send_keys("7", Keys.ENTER), "shown")
        self.assertEqual(page.stop(), 6)
        self.assertEqual(page.focused(), "goto")
        self.assert_same_screen(page.canvas(), stops[6].screen, "stop 7 by the field")
        page.then_report(lambda: field.send_keys(Keys.BACKSPACE, "3", Keys.ENTER), "shown")
        self.assertEqual(page.stop(), 2, "the field took no second number")

    def test_a_clicked_button_keeps_the_focus(self):
        page = self.page()
        page.open(self.samples)
        page.then_report(lambda: page.click("next"), "shown")
        self.assertEqual(page.focused(), "next")
        page.then_report(lambda: page.element("next").send_keys(Keys.ENTER), "shown")
        self.assertEqual(page.stop(), 2)


class Accessibility(PageTest):
    """axe-core finds nothing wrong in any state; the screen, the status and the lines speak."""

    def assert_no_violations(self, page, state):
        self.assertEqual(page.axe_violations(), [], f"axe-core, {state}")

    def test_axe_in_each_state(self):
        page = self.page()
        self.assert_no_violations(page, "empty")
        page.open([self.files["CUT.ZRV"], *self.samples])
        self.assert_no_violations(page, "a file open, with a line on a damaged file")
        Select(page.element("shape")).select_by_value("4:3")
        self.assert_no_violations(page, "in 4:3")
        page.set_options(fade=True, fade_tone=0)
        page.key(Keys.END)
        page.key(" ", "fading")
        self.assert_no_violations(page, "fading")

    def test_named_screen_live_status_and_japanese_lines(self):
        page = self.page()
        page.open(self.samples)
        self.assertEqual(page.element("status").get_attribute("aria-live"), "polite")
        label = page.element("screen").get_attribute("aria-label")
        self.assertIn("CARD.ZRV", label)
        japanese = page.driver.find_elements(By.CSS_SELECTOR, "#pictures span[lang=ja]")
        self.assertEqual([e.text for e in japanese], ["パレット情報あり"])
        self.assertEqual(page.driver.find_elements(By.CSS_SELECTOR, "#pictures span:not([lang])")[0].text,
                         "Type     : zrv")


class Glance(PageTest):
    """A strip of the run's stops, n of N, a click to go there, costing a screenful only."""

    def test_strip_of_a_hundred_and_twenty_stops(self):
        path = self.files["MANY.P"]
        stops, _ = zrvl_stops([], [path])
        page = self.page()
        page.open([path])
        page.wait_for(lambda: page.status().startswith("Stop 1 of 120 "), "no count of the stops")
        self.assertIn("picture 1 of 120", page.status())
        cells = page.driver.find_elements(By.CSS_SELECTOR, "#strip .thumb")
        self.assertLess(len(cells), 40, "a thumbnail made for every stop")
        page.js("const s = document.getElementById('strip'); s.scrollLeft = s.scrollWidth;")
        page.wait_for(lambda: page.driver.find_elements(By.CSS_SELECTOR, "#strip .thumb[data-stop='119']"))
        page.then_report(lambda: page.driver.find_element(By.CSS_SELECTOR, "#strip .thumb[data-stop='119']").click(),
                         "shown")
        self.assertEqual(page.stop(), 119)
        self.assertIn("Stop 120 of 120", page.status())
        self.assert_same_screen(page.canvas(), stops[119].screen, "the last thumbnail")
        painted = page.js("const c = document.querySelector(\"#strip .thumb[data-stop='119'] canvas\");"
                          "return Array.from(c.getContext('2d').getImageData(0, 0, 160, 100).data).some((v, i) => i % 4 < 3 && v > 0)")
        self.assertTrue(painted, "the thumbnail is black")


class Huge(PageTest):
    """A 700 MB file of one stop: the page answers while it is read and drawn, can stop it,
    and shows its 400,000 pictures' lines a screenful at a time."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(cls.files["badge.zrv"], "rb") as picture:
            one = picture.read()
        cls.count = (700 << 20) // len(one)
        cls.huge = os.path.join(cls.work, "HUGE.ZRV")
        with open(cls.huge, "wb") as out:
            block = one * 1000
            for _ in range(cls.count // 1000):
                out.write(block)
            out.write(one * (cls.count % 1000))

    def test_answers_while_it_decodes_and_shows_every_line(self):
        # How fast it answers is measured in bench/web_bench.py; here, that it answers.
        page = self.page()
        page.js("window.clicks = 0; document.getElementById('stage').addEventListener('click', () => clicks += 1);")
        page.element("files").send_keys(self.huge)
        page.wait_for(lambda: page.state() == "working" and not page.element("progress").get_attribute("hidden"))
        for _ in range(3):
            page.click("stage")
            time.sleep(0.2)
        self.assertEqual(page.js("return clicks"), 3, "clicks went unanswered while the file was read")
        self.assertEqual(page.state(), "working", "the file was done before the clicks")
        self.assertEqual(page.axe_violations(), [], "axe-core, while a file is read")
        page.wait_for(lambda: page.state() == "shown", timeout=120)
        self.assertIn(f"{self.count:,} pictures", page.status())
        self.assertTrue(page.element("progress").get_attribute("hidden"))
        self.assertLess(page.js("return document.querySelectorAll('#pictures *').length"), 200)
        page.js("const p = document.getElementById('pictures'); p.scrollTop = p.scrollHeight;")
        page.wait_for(lambda: page.driver.find_elements(By.XPATH,
                      f"//*[@id='pictures']//h3[text()='HUGE.ZRV · picture {self.count:,}']"))
        self.assert_same_screen(page.canvas(), zrvl_screen(["-C"], self.huge), "after the huge file")

    def test_cancel_gives_back_the_files_before(self):
        stops, _ = zrvl_stops([], [self.files["PAL.ZRV"]])
        page = self.page()
        page.open([self.files["PAL.ZRV"]])
        page.element("files").send_keys(self.huge)
        page.wait_for(lambda: page.state() == "working" and not page.element("progress").get_attribute("hidden"))
        page.then_report(lambda: page.click("cancel"), "shown")
        self.assertIn("PAL.ZRV", page.status())
        self.assertEqual(page.messages(), ["Opening was cancelled; the files before are shown again."])
        self.assert_same_screen(page.canvas(), stops[0].screen, "after the cancel")
        page.key(" ", "end")
        page.key(Keys.HOME)
        self.assert_same_screen(page.canvas(), stops[0].screen, "the file before, drawn again")

    def test_a_file_too_large_to_hold_is_named_and_passed_over(self):
        large = os.path.join(self.work, "LARGE.ZRV")
        with open(large, "wb") as out:
            out.truncate(3 << 30)  # sparse: no disk is spent
        stops, _ = zrvl_stops([], [self.files["PAL.ZRV"]])
        page = self.page()
        page.open([large, self.files["PAL.ZRV"]])
        self.assert_same_screen(page.canvas(), stops[0].screen, "the file after the large one")
        page.key(" ", "end")
        self.assertEqual(len(page.messages()), 1)
        self.assertRegex(page.messages()[0], r"^LARGE\.ZRV: 3\.0 GB, more than the 2\.0 GB a file may have; passed over\.$")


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
        self.assert_same_screen(page.canvas(), stops[0].screen, "after the other file")

    def test_a_drop_of_no_picture_file_keeps_the_run(self):
        stops, _ = zrvl_stops([], self.samples)
        page = self.page()
        page.open(self.samples)
        page.key(" ")
        status = page.status()
        page.then_report(lambda: page.js("""
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array([137, 80, 78, 71])], 'shot.png'));
            window.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, cancelable: true}));
        """), "passed-over")
        self.assertEqual(page.messages(), ["SHOT.PNG: not a .ZRV or .P file; passed over."])
        self.assertEqual(page.status(), status)
        page.key(" ")
        self.assertEqual(page.stop(), 2)
        self.assert_same_screen(page.canvas(), stops[2].screen, "Space after the drop")
        name, _ = self.download(page, "save-screen")
        self.assertEqual(name, "MIXED-screen.png")


class FirstVisit(PageTest):
    """An empty screen with a hint, and the samples one click away."""

    def test_hint_then_the_samples(self):
        stops, _ = zrvl_stops([], self.samples)
        page = self.page()
        self.assertTrue(page.element("hint").is_displayed())
        self.assertFalse(page.element("palette").is_displayed(), "registers shown before anything is")
        page.then_report(lambda: page.click("samples"), "shown")
        self.assertFalse(page.element("hint").is_displayed())
        self.assert_same_screen(page.canvas(), stops[0].screen, "the first sample")
        self.assertIn("Stop 1 of 10 · CARD.ZRV", page.status())
        self.assertEqual(page.driver.title, "zrvl — PC-9801 pictures in the browser")
        icon = page.js("return document.querySelector('link[rel=icon]').href")
        self.assertTrue(os.path.exists(icon.removeprefix("file://")), icon)


class Sharing(PageTest):
    """The address carries the options and the stop; a link shows the same once the files are open."""

    def test_a_link_reproduces_the_view(self):
        stops, _ = zrvl_stops(["-P5", "-V60"], self.samples)
        page = self.page("?preset=5&tone=60&stop=3")
        page.open(self.samples)
        self.assertEqual(page.stop(), 2)
        self.assert_same_screen(page.canvas(), stops[2].screen, "stop 3 of the link")
        page.key(" ")
        query = page.js("return location.search")
        self.assertEqual(query, "?preset=5&tone=60&stop=4")
        page.set_options(fade=True, fade_tone=20)
        Select(page.element("shape")).select_by_value("4:3")
        self.assertEqual(page.js("return location.search"), "?preset=5&tone=60&fade=20&shape=4%3A3&stop=4")


class Paging(PageTest):
    """Forward and back, and Home, reach each stop as zrvl showed it."""

    def test_forward_back_and_home(self):
        stops, _ = zrvl_stops([], self.samples)
        page = self.page()
        page.open(self.samples)
        for key, expected in ((Keys.ARROW_RIGHT, 1), (" ", 2), (" ", 3), (Keys.ARROW_RIGHT, 4),
                              (Keys.ARROW_LEFT, 3), (Keys.ARROW_LEFT, 2), (Keys.HOME, 0), (" ", 1),
                              (Keys.ARROW_LEFT, 0), (Keys.ARROW_LEFT, 0)):
            page.key(key)
            self.assertEqual(page.stop(), expected)
            self.assert_same_screen(page.canvas(), stops[expected].screen, f"stop {expected} after {key!r}")
            self.assertEqual(page.info_blocks(), stops[expected].blocks)

    def test_buttons_page_as_the_keys_do(self):
        paths = [self.files["PAL.ZRV"], self.files["FIVE.P"]]
        stops, _ = zrvl_stops([], paths)
        page = self.page()
        page.open(paths)
        for button, expected in (("next", 1), ("next", 2), ("back", 1), ("last", 5), ("first", 0)):
            page.then_report(lambda: page.click(button), "shown")
            self.assertEqual(page.stop(), expected)
            self.assert_same_screen(page.canvas(), stops[expected].screen, f"stop {expected} after {button}")


# The page's clock and frames driven from the test: each frame moves the clock on 5 ms,
# less than the display's period, so a page that keeps pace paints every step of the fade
# once; zrvPaints counts the screen's paints.
FRAMES_BY_HAND = """
const screen = document.getElementById('screen');
const put = CanvasRenderingContext2D.prototype.putImageData;
window.zrvPaints = 0;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  if (this.canvas === screen) window.zrvPaints += 1;
  return put.apply(this, args);
};
let now = performance.now();
performance.now = () => now;
window.requestAnimationFrame = (tick) => setTimeout(() => { now += 5; tick(now); }, 0);
window.cancelAnimationFrame = (id) => clearTimeout(id);
"""


class Fade(PageTest):
    """Past the last stop the closing fade runs, and ends where zrvl's ends."""

    def check_fade(self, zrvl_options, page_options):
        """The fade on the page's frames driven by hand: how many times it painted the screen."""
        paths = [self.files["KINDS.P"]]
        stops, final = zrvl_stops(zrvl_options, paths)
        page = self.page()
        page.set_options(fade=True, **page_options)
        page.open(paths)
        for _ in stops[1:]:
            page.key(" ")
        page.js(FRAMES_BY_HAND)
        page.key(" ", "fading", "faded")
        page.wait_for(lambda: page.state() == "faded")
        self.assert_same_screen(page.canvas(), final, f"after the fade {zrvl_options}")
        return page.js("return zrvPaints")

    def test_fade_down_to_black(self):
        # Tones 100, 95, ... 5: one paint for each, none passed over.
        self.assertEqual(self.check_fade(["-K0"], {"fade_tone": 0}), 20)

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
        self.assert_same_screen(page.canvas(), stops[0].screen, "back after the fade")


class Saving(PageTest):
    """The saved screen is the PNG pc98screen png writes, the saved picture the one pngdsave
    writes after zrvl -Epngdsave: byte for byte, but for the pixel shape (pHYs), which is
    1:1 by default (6:5 for a picture in the 4:3 shape) where the native tools may differ."""

    def assert_native_png(self, saved, native, phys, where):
        ours, theirs = png_chunks(saved), png_chunks(native)
        self.assertEqual(saved[:8], native[:8], where)
        self.assertEqual([c[0] for c in ours], [c[0] for c in theirs], f"{where}: the chunks")
        shape = [c[1] for c in ours if c[0] == "pHYs"]
        self.assertEqual(shape, [phys[0].to_bytes(4, "big") + phys[1].to_bytes(4, "big") + b"\0"], f"{where}: pHYs")
        self.assertEqual([c[2] for c in ours if c[0] != "pHYs"], [c[2] for c in theirs if c[0] != "pHYs"],
                         f"{where}: the bytes")

    def pngdsave_png(self, path, options):
        with tempfile.TemporaryDirectory() as directory:
            shutil.copy(path, directory)
            name = os.path.basename(path)
            env = dict(os.environ, PC98_SCREEN=os.path.join(directory, "screen"))
            run([os.path.join(BIN, "zrvl"), *options, "-Epngdsave", name], cwd=directory, env=env,
                stdin=subprocess.DEVNULL)
            with open(os.path.join(directory, os.path.splitext(name)[0] + ".PNG"), "rb") as png:
                return png.read()

    def test_screen_and_picture_in_both_shapes(self):
        cases = [
            {"name": "KINDS.P", "zrvl": ["-C"], "page": {"clear": True}},
            {"name": "STRAY.ZRV", "zrvl": ["-V40"], "page": {"tone": 40}},
            {"name": "EDGE.ZRV", "zrvl": ["-P3"], "page": {"preset": 3}},
            {"name": "SEVEN.P", "zrvl": [], "page": {}},
        ]
        for case in cases:
            with self.subTest(case["name"]):
                path = self.files[case["name"]]
                stops, _ = zrvl_stops(case["zrvl"], [path])
                page = self.page()
                page.set_options(**case["page"])
                page.open([path])
                page.key(Keys.END)
                base = os.path.splitext(case["name"])[0]
                native_picture = self.pngdsave_png(path, case["zrvl"])
                number = len(stops) if case["name"].endswith(".P") else len(stops[-1].blocks)
                for shape, screen, phys in (("1:1", stops[-1].png, (1, 1)), ("4:3", stops[-1].png43, (6, 5))):
                    Select(page.element("shape")).select_by_value(shape)
                    name, saved = self.download(page, "save-screen")
                    self.assertEqual(name, f"{base}-screen.png")
                    self.assert_native_png(saved, screen, (1, 1), f"{case['name']} screen, {shape}")
                    name, saved = self.download(page, "save-picture")
                    self.assertEqual(name, f"{base}-{number}.png")
                    self.assert_native_png(saved, native_picture, phys, f"{case['name']} picture, {shape}")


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
            page = Page(self.browser.driver, f"http://127.0.0.1:{port}/index.html")
            stops, _ = zrvl_stops([], [self.files["PAL.ZRV"]])
            page.open([self.files["PAL.ZRV"]])
            self.assert_same_screen(page.canvas(), stops[0].screen, "served page")
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    # This file's tests and those of the page's other test files; a name on the command
    # line (page_test.Sizes, states_test) runs only that.
    names = sys.argv[1:] or ["page_test", "states_test", "phone_test", "offline_test"]
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed" + (f", {len(result.skipped)} skipped" if result.skipped else ""))
    sys.exit(1 if failed or result.testsRun == 0 else 0)
