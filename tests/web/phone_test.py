"""The page on phones held upright and sideways, with touch, and at desktop sizes: the
screen as large as fits, stops a swipe or a tap apart, targets a finger can hit, words for
the device, and axe-core in each state at each size."""

import os

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from page_support import repeated_file, zrvl_stops
from page_test import PageTest

PHONES = [
    {"name": "360 × 740", "width": 360, "height": 740, "ratio": 3},
    {"name": "412 × 915", "width": 412, "height": 915, "ratio": 2.625},
]
DESKTOPS = [
    {"name": "1400 × 1000", "width": 1400, "height": 1000, "ratio": 1},
    {"name": "1920 × 1080", "width": 1920, "height": 1080, "ratio": 1},
]


def sideways(size):
    return {**size, "name": f"{size['name']} sideways", "width": size["height"], "height": size["width"]}


class Phones(PageTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.big = repeated_file(os.path.join(cls.work, "BIG.ZRV"), cls.files["badge.zrv"], 300 << 20)

    def phone(self, size, query=""):
        self.browser.viewport(size["width"], size["height"], size["ratio"], touch=True)
        return self.page(query)

    def screen_box(self, page):
        return page.js("""
            const r = document.getElementById('screen').getBoundingClientRect();
            return {left: r.left, top: r.top, width: r.width, height: r.height,
                    room: document.getElementById('view').clientWidth, innerWidth: innerWidth, innerHeight: innerHeight,
                    scrollWidth: document.documentElement.scrollWidth,
                    rendering: getComputedStyle(document.getElementById('screen')).imageRendering};
        """)

    def test_the_screen_takes_the_whole_width_upright_and_the_whole_height_sideways(self):
        for size in PHONES + [sideways(p) for p in PHONES]:
            with self.subTest(size["name"]):
                page = self.phone(size)
                page.open(self.samples)
                box = self.screen_box(page)
                self.assertLessEqual(box["scrollWidth"], box["innerWidth"], "the page scrolls sideways")
                self.assertEqual(box["rendering"], "pixelated", "a sharp screen shown smoothed")
                fills_width = box["width"] >= box["room"] - 1
                fills_height = box["height"] >= box["innerHeight"] - 13
                self.assertTrue(fills_width or fills_height, f"the screen is {box['width']} × {box['height']} "
                                f"in {box['room']} × {box['innerHeight']}")
                self.assertLessEqual(box["width"], box["room"] + 0.5)
                self.assertLessEqual(box["height"], box["innerHeight"] + 0.5)

    def test_full_screen_fills_the_width_of_a_phone_held_upright(self):
        for size in PHONES:
            with self.subTest(size["name"]):
                page = self.phone(size)
                page.open(self.samples)
                page.click("fullscreen")
                page.wait_for(lambda: page.element("fullscreen").get_attribute("aria-pressed") == "true")
                box = self.screen_box(page)
                self.assertAlmostEqual(box["width"], box["innerWidth"], delta=1)
                page.js("document.exitFullscreen()")
                page.wait_for(lambda: page.js("return !document.fullscreenElement"))

    def test_swipes_and_taps_move_between_stops(self):
        stops, _ = zrvl_stops([], self.samples)
        page = self.phone(PHONES[0])
        page.open(self.samples)
        r = page.js("return document.getElementById('stage').getBoundingClientRect().toJSON()")
        middle = r["y"] + r["height"] / 2
        swipe = lambda a, b: [(r["x"] + r["width"] * a + (b - a) * r["width"] * n / 4, middle) for n in range(5)]
        tap = lambda at: [(r["x"] + r["width"] * at, middle)]
        for name, points, expected in (("swipe left", swipe(0.8, 0.2), 1), ("swipe left", swipe(0.8, 0.2), 2),
                                       ("swipe right", swipe(0.2, 0.8), 1), ("tap on the right", tap(0.8), 2),
                                       ("tap on the left", tap(0.2), 1)):
            page.then_report(lambda: self.browser.touch(points), "shown")
            self.assertEqual(page.stop(), expected, name)
            self.assert_same_screen(page.canvas(), stops[expected].screen, f"after a {name}")

    def test_every_control_is_a_target_of_44_px_and_the_hint_says_choose(self):
        for size in PHONES:
            with self.subTest(size["name"]):
                page = self.phone(size)
                hint = page.element("hint").text
                self.assertIn("Choose", hint)
                self.assertNotIn("drop", hint)
                page.open(self.samples)
                small = page.js("""
                    return Array.from(document.querySelectorAll('button, select, input')).filter((e) => {
                        const r = e.getBoundingClientRect();
                        const past = !e.closest('#strip') && (r.left < 0 || r.right > innerWidth);  // the strip scrolls
                        return r.width > 0 && (r.width < 44 || r.height < 44 || past);
                    }).map((e) => `${e.id || e.className}: ${JSON.stringify(e.getBoundingClientRect())}`);
                """)
                self.assertEqual(small, [], "targets smaller than 44 px or past the window's edge")

    def test_a_mouse_is_told_to_drop(self):
        self.browser.viewport(1400, 1000)
        page = self.page()
        self.assertIn("drop", page.element("hint").text)

    def test_axe_in_each_state_at_each_size(self):
        for size in PHONES + DESKTOPS:
            with self.subTest(size["name"]):
                touch = size in PHONES
                self.browser.viewport(size["width"], size["height"], size["ratio"], touch=touch)
                page = self.page("?tone=150")
                self.assertEqual(page.axe_violations(), [], "axe-core, empty, with a field out of range")
                page.open([self.files["CUT.ZRV"], *self.samples])
                self.assertEqual(page.axe_violations(), [], "axe-core, a damaged file open")
                page.element("files").send_keys(self.big)
                page.wait_for(lambda: page.state() == "working" and not page.element("progress").get_attribute("hidden"))
                self.assertEqual(page.axe_violations(), [], "axe-core, while a file loads")
                page.then_report(lambda: page.click("cancel"), "shown")
                Select(page.element("zoom")).select_by_value("4")
                self.assertEqual(page.axe_violations(), [], "axe-core, zoomed")
                page.set_options(fade=True, fade_tone=0)
                page.key(Keys.END)
                page.key(" ", "fading", "faded")
                self.assertEqual(page.axe_violations(), [], "axe-core, at the end")
                self.assertTrue(page.driver.find_elements(By.CSS_SELECTOR, "#messages li"))
