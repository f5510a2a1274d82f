"""The page installed and offline: served, it has a manifest that offers it for .ZRV and .P
files and a service worker that keeps it working once the server is gone; from a folder it
has neither and works all the same."""

import json
import os
import subprocess
import time

from page_support import ROOT, TIMEOUT, Page, free_port, port_open, zrvl_stops
from page_test import PageTest


class Installed(PageTest):

    def serve(self):
        """scripts/web serve on a port of its own: the server and its address."""
        port = free_port()
        server = subprocess.Popen([os.path.join(ROOT, "scripts", "web"), "serve", str(port)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (server.poll() is None and server.terminate(), server.wait()))
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and not port_open(port):
            time.sleep(0.05)
        return server, f"http://127.0.0.1:{port}/index.html"

    def test_served_it_installs_and_opens_the_samples_with_the_server_gone(self):
        server, url = self.serve()
        page = Page(self.browser.driver, url)
        driver = self.browser.driver
        page.wait_for(lambda: page.js("return !!navigator.serviceWorker.controller"), "no service worker took the page")
        manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual([e for e in manifest.get("errors", []) if e.get("critical")], [], manifest.get("errors"))
        parsed = json.loads(manifest["data"])
        accepted = [ext for handler in parsed["file_handlers"] for exts in handler["accept"].values() for ext in exts]
        self.assertEqual(sorted(accepted), [".p", ".zrv"])
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        self.assertEqual(errors, [], "the page does not install")

        server.terminate()
        server.wait()
        stops, _ = zrvl_stops([], self.samples)
        page = Page(driver, url + "?tone=100")
        page.then_report(lambda: page.click("samples"), "shown")
        self.assert_same_screen(page.canvas(), stops[0].screen, "the first sample with the server gone")

    def test_from_a_folder_there_is_no_manifest_or_service_worker(self):
        page = self.page()
        self.assertEqual(page.js("return document.querySelectorAll('link[rel=manifest]').length"), 0)
        page.then_report(lambda: page.click("samples"), "shown")
        self.assertFalse(page.js("return !!(navigator.serviceWorker && navigator.serviceWorker.controller)"))
