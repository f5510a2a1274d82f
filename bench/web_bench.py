#!/usr/bin/python3
"""The web page's size and speed: the module's bytes, the time from dropping a
full-screen file on the page to its picture on the canvas, and how the page answers while
a 700 MB file is read (the longest click wait and main-thread task, the time a Cancel
takes), in headless Chromium.

The drop is a real drop event carrying the file; the time runs until the page's worker
has drawn the picture, the page has put it on its canvas (in square pixels and in 4:3)
and the browser has drawn the next frame. Needs build/bin (scripts/build) and build-web
(scripts/web build).
"""

import base64
import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "web"))
from page_support import BIN, SAMPLES, WEB, Browser, Page  # noqa: E402

ROUNDS = 30

# Drops the file `rounds` times, one after the other, and gives each round's milliseconds.
DROP_ROUNDS = """
const [name, data, rounds, done] = arguments;
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
const times = [];
const once = () => {
  const transfer = new DataTransfer();
  transfer.items.add(new File([bytes], name));
  const start = performance.now();
  document.addEventListener('zrv-shown', () => {
    requestAnimationFrame(() => {
      times.push(performance.now() - start);
      if (times.length < rounds) setTimeout(once, 20); else done(times);
    });
  }, { once: true });
  window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
};
once();
"""


# The module's own share for one file, in a worker of its own as the page runs it: taking
# the bytes in and decoding every picture, then turning the planes into colour indices
# (ms, means).
MODULE_ROUNDS = """
const [module, data, rounds, done] = arguments;
const bench = `
  onmessage = (event) => createZrvModule().then((zrv) => {
    const [bytes, rounds] = event.data;
    let decode = 0;
    let render = 0;
    for (let i = 0; i < rounds + 5; i += 1) {
      const t0 = performance.now();
      const at = zrv._zrv_file_block(bytes.length) >>> 0;
      zrv.HEAPU8.set(bytes, at);
      zrv._zrv_open_block();
      while (zrv._zrv_next_picture()) {}
      const t1 = performance.now();
      zrv._zrv_render_indices();
      const t2 = performance.now();
      if (i >= 5) {
        decode += t1 - t0;
        render += t2 - t1;
      }
    }
    postMessage([decode / rounds, render / rounds]);
  });`;
const worker = new Worker(URL.createObjectURL(new Blob([module, bench], { type: 'text/javascript' })));
worker.onmessage = (event) => done(event.data);
worker.postMessage([Uint8Array.from(atob(data), (c) => c.charCodeAt(0)), rounds]);
"""


# While the file chosen is read: each click's wait on the screen and the longest task the
# main thread ran, until the page shows the file.
WATCH_MAIN_THREAD = """
window.longest = 0; window.clickWaits = [];
new PerformanceObserver((list) => list.getEntries().forEach((e) => longest = Math.max(longest, e.duration)))
    .observe({type: 'longtask'});
document.getElementById('stage').addEventListener('click', (e) => clickWaits.push(performance.now() - e.timeStamp));
"""


def huge_file(work):
    """A 700 MB .ZRV of small pictures back to back, one stop."""
    subprocess.run([os.path.join(BIN, "zrvpack-draw"), "badge", "badge.png"], cwd=work, check=True)
    subprocess.run([os.path.join(BIN, "zrvpack"), "badge.png", "-o", "BADGE.ZRV"], cwd=work, check=True,
                   capture_output=True)
    with open(os.path.join(work, "BADGE.ZRV"), "rb") as picture:
        one = picture.read()
    path = os.path.join(work, "HUGE.ZRV")
    with open(path, "wb") as out:
        for _ in range((700 << 20) // (len(one) * 1000)):
            out.write(one * 1000)
    return path


def answering(driver, work):
    """Clicks on the screen while the huge file is read, then a Cancel of a second read."""
    huge = huge_file(work)
    page = Page(driver, "file://" + os.path.join(WEB, "index.html"))
    page.js(WATCH_MAIN_THREAD)
    page.element("files").send_keys(huge)
    page.wait_for(lambda: page.state() == "working")
    for _ in range(10):
        page.click("stage")
        time.sleep(0.2)
    page.wait_for(lambda: page.state() == "shown", timeout=300)
    waits = page.js("return clickWaits")
    print(f"  700 MB file: slowest of {len(waits)} clicks answered in {max(waits):.0f} ms, "
          f"longest main-thread task {page.js('return longest'):.0f} ms (target: under 200 ms each)")
    page.element("files").send_keys(huge)
    page.wait_for(lambda: page.state() == "working")
    started = time.monotonic()
    page.then_report(lambda: page.click("cancel"), "shown")
    print(f"  700 MB file: a Cancel took {(time.monotonic() - started) * 1000:.0f} ms (target: under 1 s)")


def module_sizes():
    """zrvl.js as served, the WebAssembly inside it, and zrvl.js after gzip -9."""
    with open(os.path.join(WEB, "zrvl.js"), "rb") as module:
        script = module.read()
    inside = re.search(rb"data:application/octet-stream;base64,([A-Za-z0-9+/=]+)", script)
    wasm = len(base64.b64decode(inside.group(1))) if inside else 0
    return len(script), wasm, len(gzip.compress(script, 9))


def files(work):
    """The full-screen files: the landscape as zrv (its own palette), as beta, and the card."""
    shutil.copy(os.path.join(SAMPLES, "LANDSCAP.ZRV"), work)
    shutil.copy(os.path.join(SAMPLES, "CARD.ZRV"), work)
    subprocess.run([os.path.join(BIN, "zrvpack-draw"), "landscape", "landscape.png"], cwd=work, check=True)
    subprocess.run([os.path.join(BIN, "zrvpack"), "--kind", "beta", "landscape.png", "-o", "LANDBETA.ZRV"],
                   cwd=work, check=True, capture_output=True)
    return ["LANDSCAP.ZRV", "CARD.ZRV", "LANDBETA.ZRV"]


def main():
    script, wasm, zipped = module_sizes()
    print(f"module zrvl.js: {script:,} bytes (WebAssembly {wasm:,} bytes inside; {zipped:,} bytes gzip -9)")
    work = tempfile.mkdtemp(prefix="zrvl-web-bench-")
    browser = Browser(work)
    try:
        driver = browser.driver
        driver.set_script_timeout(120)
        print(f"drop to picture on the canvas, {ROUNDS} drops each (median / slowest):")
        for query, label in (("", "square pixels"), ("?shape=4:3", "4:3")):
            for name in files(work):
                Page(driver, "file://" + os.path.join(WEB, "index.html") + query)
                with open(os.path.join(work, name), "rb") as picture:
                    data = picture.read()
                times = driver.execute_async_script(DROP_ROUNDS, name, base64.b64encode(data).decode(), ROUNDS)
                times = times[1:]  # the first drop also warms the page up
                print(f"  {label:12}  {name:12} {len(data):7,} bytes  "
                      f"{statistics.median(times):5.1f} / {max(times):5.1f} ms")
        print("in the module, means of 100 rounds: bytes in and decoded / planes to colour indices:")
        with open(os.path.join(WEB, "zrvl.js")) as module:
            script = module.read()
        for name in files(work):
            with open(os.path.join(work, name), "rb") as picture:
                data = base64.b64encode(picture.read()).decode()
            decode, render = driver.execute_async_script(MODULE_ROUNDS, script, data, 100)
            print(f"  {name:12}  {decode:5.2f} / {render:5.2f} ms")
        print("the page while a large file is read:")
        answering(driver, work)
    finally:
        browser.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
