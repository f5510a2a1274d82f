"""The page in each of its states, as keyboard, screen-reader and heavy users meet it: the
thumbnail strip, the focus, what is spoken and seen while files load, the values a link
carries, and the memory a load gives back."""

import os
import re

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

from page_support import accessible_nodes, renderer_memory, repeated_file, zrvl_stops
from page_test import PageTest

PAINTED = ("const c = document.querySelector(arguments[0]);"
           "return !!c && Array.from(c.getContext('2d').getImageData(0, 0, 160, 100).data)"
           ".some((v, i) => i % 4 < 3 && v > 0)")


class Strip(PageTest):
    """Each thumbnail in its own cell; the focus kept on a used cell, its ring whole."""

    def test_a_stop_jumped_to_gets_its_thumbnail_in_its_own_cell(self):
        page = self.page()
        page.open([self.files["MANY.P"]])
        page.key(Keys.END)
        self.assertEqual(page.stop(), 119)
        page.wait_for(lambda: page.js(PAINTED, "#strip .thumb[data-stop='119'] canvas"),
                      "the last stop's thumbnail never reached its cell")

    def test_the_focus_stays_on_a_used_thumbnail(self):
        page = self.page()
        page.open(self.samples)
        cell = lambda n: page.driver.find_element(By.CSS_SELECTOR, f"#strip .thumb[data-stop='{n}']")
        # (the cell focused first, or None for the one the key before left focused)
        for focus, key, expected in ((0, Keys.ARROW_RIGHT, 1), (None, Keys.SPACE, 1), (3, Keys.ENTER, 3)):
            if focus is not None:
                page.js("arguments[0].focus()", cell(focus))
            target = page.driver.switch_to.active_element  # Space on a cell presses it: its own stop
            page.then_report(lambda: target.send_keys(key), "shown")
            self.assertEqual(page.stop(), expected, f"after {key!r}")
            focused = page.js("const e = document.activeElement; return e.classList.contains('thumb') && e.dataset.stop")
            self.assertEqual(focused, str(expected), f"the focus left the strip after {key!r}")

    def test_the_focus_ring_of_a_thumbnail_lies_inside_the_strip(self):
        page = self.page()
        page.open(self.samples)
        page.element("stage").send_keys(Keys.SHIFT)  # a key first: the focus is shown as the keyboard's
        page.js("document.querySelector('#strip .thumb[data-stop=\"0\"]').focus()")
        ring = page.js("""
            const cell = document.activeElement, strip = document.getElementById('strip');
            const style = getComputedStyle(cell);
            const reach = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
            const c = cell.getBoundingClientRect(), s = strip.getBoundingClientRect();
            return {visible: cell.matches(':focus-visible') && style.outlineStyle !== 'none', c: c.toJSON(), s: s.toJSON(), reach,
                    inside: c.left - reach >= s.left && c.top - reach >= s.top &&
                            c.right + reach <= s.left + strip.clientWidth && c.bottom + reach <= s.top + strip.clientHeight};
        """)
        self.assertTrue(ring["visible"], "no focus ring")
        self.assertTrue(ring["inside"], f"the strip clips the focus ring {ring}")


class ZoomedScreen(PageTest):
    """A screen zoomed past the window scrolls by keyboard every way, its scroll bars in view."""

    def test_a_zoomed_screen_scrolls_by_keyboard_with_its_scroll_bar_in_view(self):
        self.browser.viewport(1400, 1000)
        page = self.page()
        page.open(self.samples)
        Select(page.element("zoom")).select_by_value("8")
        stage = page.element("stage")
        stage.send_keys(Keys.SHIFT, Keys.ARROW_RIGHT)
        page.wait_for(lambda: page.js("return document.getElementById('stage').scrollLeft") > 0,
                      "Shift+→ did not scroll the screen sideways")
        stage.send_keys(Keys.ARROW_DOWN)
        page.wait_for(lambda: page.js("return document.getElementById('stage').scrollTop") > 0,
                      "↓ did not scroll the screen down")
        self.assertEqual(page.stop(), 0, "scrolling moved to another stop")
        bottom = page.js("return document.getElementById('stage').getBoundingClientRect().bottom - innerHeight")
        self.assertLessEqual(bottom, 0, "the screen's sideways scroll bar is below the window")


class Spoken(PageTest):
    """Errors in an alert region, a status that says what it shows and speaks seldom, a name
    for each field and one button to open files."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(cls.files["FIVE.P"], "rb") as tiles:
            five = tiles.read()
        cls.thousands = os.path.join(cls.work, "THOUSANDS.P")
        with open(cls.thousands, "wb") as out:
            out.write(five * 2000)  # 10,000 stops

    def test_a_damaged_file_is_told_in_an_alert_and_in_the_status(self):
        page = self.page()
        page.open([self.files["CUT.ZRV"]])
        self.assertEqual(len(page.messages()), 1)
        alert = page.js("return document.querySelector('#messages li').closest('[role=alert]') !== null")
        self.assertTrue(alert, "the line on the damaged file is in no alert region")
        self.assertIn("CUT.ZRV · file 1 of 1 · 1 picture · the file is damaged", page.status())

    def test_the_count_of_the_stops_is_told_at_most_twice_a_second_in_one_number_format(self):
        page = self.page()
        page.js("""
            window.said = [];
            new MutationObserver(() => said.push([performance.now(), document.getElementById('status').textContent]))
                .observe(document.getElementById('status'), {childList: true, characterData: true, subtree: true});
        """)
        page.element("files").send_keys(self.thousands)  # (the page reports working as soon as it has shown)
        page.wait_for(lambda: page.status().startswith("Stop 1 of ") and "…" not in page.status(),
                      f"no count of the stops: {page.status()}", timeout=60)
        self.assertRegex(page.status(), r"^Stop 1 of 10,\d{3} · THOUSANDS\.P · file 1 of 1 · picture 1 of 10,\d{3}")
        self.assertRegex(page.element("strip-title").text, r"^Stop 1 of 10,\d{3}$")
        said = page.js("return said")
        count = lambda text: re.sub(r" of [\d,]+…", " of #…", text)
        for (before, earlier), (at, text) in zip(said, said[1:]):
            if count(text) != text and count(text) == count(earlier):  # only the count on its way has grown
                self.assertGreaterEqual(at - before, 400, f"'{text}' came {at - before:.0f} ms after the line before")

    def test_each_field_has_its_own_name_and_one_button_opens_files(self):
        page = self.page()
        nodes = accessible_nodes(page.driver)
        fields = [name for role, name in nodes if role in ("spinbutton", "textbox", "combobox", "checkbox")]
        self.assertNotIn("", fields, f"a field without a name: {fields}")
        self.assertEqual(len(fields), len(set(fields)), f"two fields of one name: {fields}")
        self.assertIn("Fade to", fields)
        openers = [name for role, name in nodes if role == "button" and "open" in name.lower()]
        self.assertEqual(openers, ["Open files…"])


class Loading(PageTest):
    """While a large file loads, the page says so; when it is replaced or cancelled its
    memory is given back."""

    BIG = 400 << 20
    GIVEN_BACK = 150 << 20  # what the renderer may keep over what it held before the load

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.big = repeated_file(os.path.join(cls.work, "BIG.ZRV"), cls.files["badge.zrv"], cls.BIG)

    def start_big_load(self, page):
        page.element("files").send_keys(self.big)
        page.wait_for(lambda: page.state() == "working" and not page.element("progress").get_attribute("hidden"))

    def test_the_panels_say_loading_and_the_moves_wait(self):
        page = self.page()
        page.open([self.files["PAL.ZRV"]])
        self.start_big_load(page)
        self.assertNotIn("nothing shown", page.element("screen").get_attribute("aria-label"))
        self.assertIn("BIG.ZRV", page.element("screen").get_attribute("aria-label"))
        for button in ("first", "back", "next", "last", "goto", "save-screen", "save-picture"):
            self.assertFalse(page.element(button).is_enabled(), f"{button} is enabled while a file loads")
        self.assertEqual(page.driver.find_elements(By.CSS_SELECTOR, "#palette li, #pictures .picture"), [])
        for title in ("pictures-title", "palette-title"):
            self.assertIn("loading", page.element(title).text)
        self.assertEqual(page.axe_violations(), [], "axe-core, while a file loads")
        page.then_report(lambda: page.click("cancel"), "shown")

    def test_the_memory_of_a_load_is_given_back_when_it_is_replaced_or_cancelled(self):
        page = self.page()
        page.open([self.files["PAL.ZRV"]])
        before = renderer_memory(page.driver)
        page.then_report(lambda: page.element("files").send_keys(self.big), "shown", timeout=120)
        self.assertGreater(renderer_memory(page.driver), before + self.BIG // 2, "the load took no memory that shows")
        page.open([self.files["PAL.ZRV"]])
        page.wait_for(lambda: renderer_memory(page.driver) < before + self.GIVEN_BACK,
                      "a replaced load kept its memory", timeout=60)

        self.start_big_load(page)
        page.wait_for(lambda: page.element("progress-label").text.startswith("Drawing"), timeout=120)
        self.assertGreater(renderer_memory(page.driver), before + self.BIG // 2, "the load took no memory that shows")
        page.then_report(lambda: page.click("cancel"), "shown")
        page.wait_for(lambda: renderer_memory(page.driver) < before + self.GIVEN_BACK,
                      "a cancelled load kept its memory", timeout=60)


class Seen(PageTest):
    """Messages and controls in view at common desktop sizes; disabled buttons that look it."""

    def test_the_line_on_a_cut_file_and_the_paging_buttons_are_in_view(self):
        for width, height in ((1366, 768), (1400, 1000), (1920, 1080)):
            with self.subTest(f"{width} × {height}"):
                self.browser.viewport(width, height)
                page = self.page()
                page.open([self.files["CUT.ZRV"], self.files["PAL.ZRV"]])
                for selector in ("#messages li", "#next", "#open"):
                    bottom = page.js(f"return document.querySelector('{selector}').getBoundingClientRect().bottom")
                    self.assertLessEqual(bottom, height, f"{selector} lies below the window")

    def test_the_rows_of_options_start_at_one_edge(self):
        for width, height in ((1366, 768), (1400, 1000)):
            with self.subTest(f"{width} × {height}"):
                self.browser.viewport(width, height)
                page = self.page()
                starts = page.js("""
                    const rows = new Map();
                    for (const group of document.querySelectorAll('#controls fieldset, #downloads')) {
                        for (const item of group.children) {
                            if (item.tagName === 'LEGEND') continue;
                            const r = item.getBoundingClientRect();
                            const row = Math.round((r.top + r.bottom) / 2);  // a row's items are centred on one line
                            rows.set(row, Math.min(rows.get(row) ?? Infinity, Math.round(r.left)));
                        }
                    }
                    return [...rows.values()];
                """)
                self.assertGreater(len(starts), 2)
                self.assertEqual(len(set(starts)), 1, f"the rows start at {starts}")

    def test_disabled_buttons_look_disabled(self):
        page = self.page()
        look = "const s = getComputedStyle(document.getElementById(arguments[0])); return [s.color, s.opacity, s.borderStyle]"
        self.assertFalse(page.element("next").is_enabled())
        self.assertNotEqual(page.js(look, "next"), page.js(look, "open"), "a disabled button looks like an enabled one")


class Values(PageTest):
    """A number field and a link take the same values; one out of range is shown as such and
    not used; the Go to field shows the stop the status names; the limit on a file is told."""

    CASES = [
        {"name": "a tone over 100 in a link", "query": "?tone=150", "field": "tone", "value": "150"},
        {"name": "a tone below 0 in a link", "query": "?tone=-20", "field": "tone", "value": "-20"},
        {"name": "a fade over 100 in a link", "query": "?fade=120", "field": "fade-tone", "value": "120"},
        {"name": "a tone over 100 typed", "query": "", "field": "tone", "value": "150", "typed": True},
    ]

    def test_values_out_of_range_are_shown_and_not_used(self):
        stops, _ = zrvl_stops([], [self.files["PAL.ZRV"]])
        for case in self.CASES:
            with self.subTest(case["name"]):
                page = self.page(case["query"])
                if case.get("typed"):
                    page.set_options(tone=case["value"])
                field = page.element(case["field"])
                self.assertEqual(field.get_attribute("value"), case["value"])
                self.assertEqual(field.get_attribute("aria-invalid"), "true")
                page.open([self.files["PAL.ZRV"]])
                self.assertTrue(any("not a whole number from 0 to 100" in m for m in page.messages()), page.messages())
                self.assert_same_screen(page.canvas(), stops[0].screen, case["name"])
                self.assertNotIn(case["value"], page.js("return location.search"), "the link holds a value not used")

    def test_go_to_shows_the_stop_the_status_names(self):
        page = self.page()
        page.open(self.samples)
        field = page.element("goto")
        field.clear()
        page.then_report(lambda: field.send_keys("99999", Keys.ENTER), "shown")
        self.assertTrue(page.status().startswith("Stop 10 of 10 "), page.status())
        page.wait_for(lambda: field.get_attribute("value") == "10", f"the field shows {field.get_attribute('value')}")

    def test_a_file_one_byte_too_large_is_told_with_the_real_limit(self):
        large = os.path.join(self.work, "LARGE.ZRV")
        with open(large, "wb") as out:
            out.truncate(2_147_483_135)  # sparse: no disk is spent
        page = self.page()
        page.open([large, self.files["PAL.ZRV"]])
        page.key(" ", "end")
        self.assertEqual(page.messages(), ["LARGE.ZRV: 2,147,483,135 bytes, more than the 2,147,483,134 bytes a file "
                                           "may have; passed over."])
