"""What the web page's tests and benchmark share: the native zrvl run stepped key wait by
key wait, headless Chromium, the page as a person uses it, the generated picture files
and PNG chunks.

Needs build/bin (scripts/build) and build-web (scripts/web build).
"""

import base64
import io
import os
import re
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(ROOT, "build", "bin")
WEB = os.path.join(ROOT, "build-web")
SAMPLES = os.path.join(ROOT, "samples")
SAMPLE_FILES = ["CARD.ZRV", "LANDSCAP.ZRV", "MIXED.P", "TILES.P"]
AXE = os.path.join(ROOT, "web", "node_modules", "axe-core", "axe.min.js")
TIMEOUT = 20
# The device's key_waiter, the process id of a program waiting for a key: after the planes
# (the 262,240 bytes of a version-1 device) and the key buffer (136 bytes).
KEY_WAITER_OFFSET = 262240 + 136
# poll and ppoll on x86_64, where a waiting zrvl sleeps between looks at its two inputs.
POLL_SYSCALLS = {"7", "271"}


def run(args, **kwargs):
    """Runs a program to its end; its standard output, or an error naming it."""
    return subprocess.run(args, check=True, capture_output=True, **kwargs).stdout


def screen_rgb(png):
    """The pixels of a PNG file or PNG bytes as RGB bytes, and its size."""
    image = Image.open(io.BytesIO(png) if isinstance(png, bytes) else png).convert("RGB")
    return image.size, image.tobytes()


def scaled(rgb, scale):
    """An RGB picture (size, bytes) enlarged by a whole number, each pixel a square."""
    (width, height), pixels = rgb
    image = Image.frombytes("RGB", (width, height), pixels).resize((width * scale, height * scale), Image.NEAREST)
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


def png_chunks(data):
    """A PNG's chunks after its signature: (type, data, the chunk's bytes whole)."""
    chunks, at = [], 8
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        chunks.append((data[at + 4:at + 8].decode("ascii"), data[at + 8:at + 8 + length], data[at:at + 12 + length]))
        at += 12 + length
    return chunks


@dataclass
class Stop:
    """What zrvl shows at a key wait: the screen as pc98screen png writes it, and the -I
    lines of the pictures drawn since the wait before."""
    png: bytes
    png43: bytes  # pc98screen png --aspect
    blocks: list

    @property
    def screen(self):
        return screen_rgb(self.png)

    @property
    def screen43(self):
        return screen_rgb(self.png43)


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
        if len(raw) != 4 or int.from_bytes(raw, "little") != self.process.pid:
            return False
        # zrvl reads a key before it gives up the mark: only a zrvl asleep in poll is in
        # a wait that has yet to take its key.
        with open(f"/proc/{self.process.pid}/syscall") as syscall:
            return syscall.read().split(" ", 1)[0] in POLL_SYSCALLS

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

    def png(self, *options):
        """What the screen shows, as pc98screen png writes it."""
        return run([os.path.join(BIN, "pc98screen"), "png", "-", *options], env=self.env)

    def info_blocks(self):
        """The -I lines printed so far, one text per picture."""
        return [b.decode("cp932").rstrip("\n") for b in re.findall(rb"Type     : .*?\n\n", self.output, re.S)]


def zrvl_stops(options, paths):
    """zrvl's Stops at its key waits, those after a .P file's last picture left out; then
    the screen it leaves. The files go in the order of their upper-case names, as the page
    takes them."""
    with tempfile.TemporaryDirectory() as directory:
        names = sorted((os.path.basename(p) for p in paths), key=str.upper)
        for path in paths:
            shutil.copy(path, directory)
        zrvl = ZrvlRun(directory, options, names)
        stops, seen = [], 0
        while zrvl.next_wait():
            blocks = zrvl.info_blocks()
            if len(blocks) > seen:
                stops.append(Stop(zrvl.png(), zrvl.png("--aspect"), blocks[seen:]))
                seen = len(blocks)
            zrvl.press()
        final = screen_rgb(zrvl.png())
        code = zrvl.finish()
        assert code == 0, f"zrvl ended with {code}"
        return stops, final


def zrvl_screen(options, path):
    """The screen zrvl leaves after a run on one file without waits, as pc98screen png has it."""
    with tempfile.TemporaryDirectory() as directory:
        env = dict(os.environ, PC98_SCREEN=os.path.join(directory, "screen"))
        run([os.path.join(BIN, "zrvl"), *options, path], env=env, stdin=subprocess.DEVNULL)
        return screen_rgb(run([os.path.join(BIN, "pc98screen"), "png", "-"], env=env))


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

    def viewport(self, width, height, ratio=1, touch=False):
        """The page's viewport from now on, as a screen of that size would give it; with
        touch, as a phone's touch screen (a coarse pointer, touch events)."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def usual_viewport(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def touch(self, points):
        """A finger put down at the first (x, y) of the page's viewport, moved through the
        others and lifted."""
        send = lambda kind, at: self.driver.execute_cdp_cmd(
            "Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": y} for x, y in at]})
        send("touchStart", points[:1])
        for point in points[1:]:
            send("touchMove", [point])
        send("touchEnd", [])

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

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def element(self, id):
        return self.driver.find_element(By.ID, id)

    def state(self):
        return self._data("state")

    def stop(self):
        return int(self._data("stop") or -1)

    def reports(self):
        return int(self._data("reports") or 0)

    def wait_for(self, condition, message="the page did not answer", timeout=TIMEOUT):
        WebDriverWait(self.driver, timeout, poll_frequency=0.01).until(lambda _: condition(), message)

    def then_report(self, action, *states, timeout=TIMEOUT):
        before = self.reports()
        action()
        self.wait_for(lambda: self.reports() > before and self.state() in states,
                      f"the page did not reach {states}", timeout)

    def open(self, paths, *states):
        """Picks the files in the file input, and waits for the first stop."""
        field = self.element("files")
        self.then_report(lambda: field.send_keys("\n".join(paths)), *(states or ("shown", "empty")))

    def key(self, key, *states):
        """Presses a key on the screen and waits for what it does."""
        self.then_report(lambda: self.element("stage").send_keys(key), *(states or ("shown",)))

    def set_options(self, preset=None, tone=None, clear=None, fade=None, fade_tone=None):
        if preset is not None:
            Select(self.element("preset")).select_by_value(str(preset))
        for field, value in (("tone", tone), ("fade-tone", fade_tone)):
            if value is not None:
                element = self.element(field)
                element.clear()
                element.send_keys(str(value), Keys.ENTER)
        for box, value in (("clear", clear), ("fade", fade)):
            element = self.element(box)
            if value is not None and element.is_selected() != value:
                element.click()

    def canvas(self):
        """The screen's canvas at its own size, as RGB."""
        url = self.js("return document.getElementById('screen').toDataURL('image/png')")
        return screen_rgb(base64.b64decode(url.split(",", 1)[1]))

    def shown_screen(self):
        """The screen as the browser shows it, in device pixels, and how many of those a
        pixel of the machine's screen is wide."""
        canvas = self.element("screen")
        scale = self.js("return document.getElementById('screen').getBoundingClientRect().width"
                        " * devicePixelRatio / 640")
        return screen_rgb(canvas.screenshot_as_png), scale

    def info_blocks(self):
        """The -I lines the page shows for the stop's pictures, without its placement line."""
        texts = [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#pictures pre")]
        return [re.sub(r"\nPlace .*$", "", t) for t in texts]

    def messages(self):
        return [e.text for e in self.driver.find_elements(By.CSS_SELECTOR, "#messages li")]

    def status(self):
        return self.element("status").text

    def click(self, id):
        self.element(id).click()

    def focused(self):
        return self.js("return document.activeElement.id || document.activeElement.tagName")

    def axe_violations(self):
        """What axe-core finds wrong with the page as it stands, one line each."""
        if not self.js("return typeof axe !== 'undefined'"):
            with open(AXE) as script:
                self.js(script.read())
        found = self.driver.execute_async_script(
            "const done = arguments[0];"
            "axe.run(document).then((r) => done(r.violations.map((v) =>"
            " `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`)));")
        return found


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
    # Many stops: 120 tiles in one .P file.
    write("MANY.P", five * 24)
    return {name: at(name) for name in os.listdir(directory) if re.search(r"\.(ZRV|P|zrv)$", name)}


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    import socket
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def renderer_memory(driver):
    """The bytes in memory (resident) of the browser's renderer processes, where the page and
    its workers run: every process under chromedriver whose command line says renderer."""
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(pid)
    total, todo = 0, list(children.get(driver.service.process.pid, []))
    while todo:
        pid = todo.pop()
        todo += children.get(int(pid), [])
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as command:
                if b"--type=renderer" not in command.read():
                    continue
            with open(f"/proc/{pid}/status") as status:
                total += next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmRSS:"))
        except (OSError, StopIteration):
            continue
    return total


def accessible_nodes(driver):
    """The page's accessibility tree as Chromium gives it to assistive technology: (role,
    name) of each node that is not ignored."""
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    return [(n.get("role", {}).get("value", ""), n.get("name", {}).get("value", ""))
            for n in nodes if not n.get("ignored")]


def repeated_file(path, picture, size):
    """A file of about `size` bytes: the picture file `picture` over and over."""
    with open(picture, "rb") as one:
        block = one.read() * 1000
    with open(path, "wb") as out:
        for _ in range(max(1, size // len(block))):
            out.write(block)
    return path
