#!/usr/bin/env python3
"""Opens the report page of the gearbox in headless Chromium, through
chromedriver's WebDriver protocol, and checks what a person would see: the
tree's first level, a search that narrows it, a part row that selects its
instances, a 3D view that is not blank, and no error in the console.

Exits 77 (a skip for ctest) with a message when no Chromium or chromedriver
can be found: on PATH, or named by EBOM_CHROMIUM and EBOM_CHROMEDRIVER.

  report_browser_test.py --tool EBOM --example gearbox.json
      [--screenshot PNG]   also save a picture of the whole page
      [--measure PAGE]     only time opening and searching an existing page
"""
import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request
import zlib

SKIP = 77
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"  # how WebDriver names an element in a script's arguments
OPTIONS = None


def find_program(setting, names):
    value = os.environ.get(setting)
    if value:
        return value if os.path.isfile(value) and os.access(value, os.X_OK) else None
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


# Run by a guard process beside chromedriver: waits until the test's end of a
# pipe closes (the test finished, failed or was killed), then ends
# chromedriver's process group, the browser included.
GUARD = """import os, signal, sys
sys.stdin.buffer.read()
try:
    os.killpg(int(sys.argv[1]), signal.SIGKILL)
except OSError:
    pass
"""


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """The few WebDriver commands the test needs, over the local chromedriver."""

    def __init__(self, chromium, chromedriver, profile):
        self.port = free_port()
        self.log = open(os.path.join(profile, "chromedriver.log"), "w")
        # A process group of its own, which the browser joins, so that the
        # guard can end both however this test ends.
        self.process = subprocess.Popen([chromedriver, "--port=%d" % self.port],
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
        watched, self.lifeline = os.pipe()
        self.guard = subprocess.Popen([sys.executable, "-c", GUARD, str(self.process.pid)], stdin=watched)
        os.close(watched)
        self.base = "http://127.0.0.1:%d" % self.port
        deadline = time.time() + 30
        while True:
            try:
                if self.call("GET", "/status")["value"].get("ready"):
                    break
            except (OSError, ValueError):
                pass
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromedriver did not start")
            time.sleep(0.2)
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + os.path.join(profile, "chromium"), "--window-size=1400,900",
                "--hide-scrollbars"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to run as root inside its sandbox
        capabilities = {"browserName": "chrome",
                        "goog:chromeOptions": {"binary": chromium, "args": args},
                        "goog:loggingPrefs": {"browser": "ALL"}}
        session = self.call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.session = "/session/" + session["value"]["sessionId"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                return json.loads(response.read().decode())
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s %s: %s" % (method, path, e.read().decode()[:2000]))

    def command(self, method, path, body=None):
        return self.call(method, self.session + path, body)["value"]

    def script(self, source, *args):
        return self.command("POST", "/execute/sync", {"script": source, "args": list(args)})

    def execute_async(self, source, *args):
        return self.command("POST", "/execute/async", {"script": source, "args": list(args)})

    def find_all(self, css, root=None):
        path = "/elements" if root is None else "/element/%s/elements" % root
        found = self.command("POST", path, {"using": "css selector", "value": css})
        return [next(iter(e.values())) for e in found]

    def find(self, css):
        found = self.find_all(css)
        if not found:
            raise AssertionError("nothing on the page matches " + css)
        return found[0]

    def text(self, element):
        return self.command("GET", "/element/%s/text" % element)

    def attribute(self, element, name):
        return self.command("GET", "/element/%s/attribute/%s" % (element, name))

    def click(self, element):
        self.command("POST", "/element/%s/click" % element, {})

    def type(self, element, text):
        self.command("POST", "/element/%s/value" % element, {"text": text})

    def clear(self, element):
        self.command("POST", "/element/%s/clear" % element, {})

    def console(self):
        return self.command("POST", "/se/log", {"type": "browser"})

    def wait(self, source, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.script(source):
                return True
            time.sleep(0.05)
        return False

    def close(self):
        try:
            self.call("DELETE", self.session)
        except Exception:  # the browser may be gone already; chromedriver is stopped below
            pass
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            pass
        os.close(self.lifeline)  # the guard ends what is left of the group
        self.guard.wait(10)
        self.log.close()


def png_pixels(data):
    """The pixels of an 8-bit RGB or RGBA PNG as a list of rows of tuples."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return rows


class ReportPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="ebom-report-")
        xml = cls.xml = os.path.join(cls.dir, "gearbox.xml")
        page = os.path.join(cls.dir, "gearbox.html")
        for args in (["export", OPTIONS.example, "-o", xml], ["report", xml, "-o", page]):
            run = subprocess.run([OPTIONS.tool] + args, capture_output=True, text=True)
            if run.returncode != 0:
                raise RuntimeError("ebom %s failed: %s" % (args[0], run.stderr))
        cls.driver = WebDriver(OPTIONS.chromium, OPTIONS.chromedriver, cls.dir)
        cls.driver.command("POST", "/url", {"url": "file://" + page})
        if not cls.driver.wait("return document.body.dataset.ready === '1'"):
            raise RuntimeError("the page did not finish loading")

    @classmethod
    def tearDownClass(cls):
        cls.driver.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def row_names(self):
        d = self.driver
        return [d.text(e) for e in d.find_all("#tree-rows .row .name")]

    def search(self, text):
        d = self.driver
        box = d.find("#search")
        d.clear(box)
        d.type(box, text + "\ue007")  # Enter runs the search at once

    def test_1_first_level_of_the_tree(self):
        self.assertEqual(self.row_names(), [
            "Gearbox GB-200", "Housing", "Input shaft", "Output shaft", "Cover bolt 1", "Cover bolt 2",
            "Cover bolt 3", "Cover bolt 4", "Output flange"])
        header = self.driver.text(self.driver.find("#head"))
        for fact in ("gearbox.xml", "instances 19", "ebom 0.2.0", "made "):
            self.assertIn(fact, header)
        # Before a selection the side pane sums the product up.
        details = self.driver.text(self.driver.find("#details"))
        for line in ("product Gearbox GB-200", "instances 19", "levels 3", "distinct parts 5", "documents 13",
                     "findings 0 errors, 0 warnings, 0 info"):
            self.assertIn(line, details)

    def test_2_search_narrows_and_highlights(self):
        d = self.driver
        self.search("EN-GJL")  # an attribute value of the housing
        self.assertEqual(self.row_names(), ["Gearbox GB-200", "Housing"])
        self.assertEqual(d.text(d.find("#search-status")), "1 matching instance")
        self.assertEqual(self.part_references(), ["Housing"])
        self.assertEqual(d.text(d.find("#parts-status")), "1 of 5 rows")
        self.search("bearing")
        self.assertEqual(self.row_names(), ["Gearbox GB-200", "Input shaft", "Bearing A", "Bearing B",
                                            "Output shaft", "Bearing A", "Bearing B"])
        self.assertEqual(self.part_references(), ["Bearing6204"])
        # In the lists counted per parent, the row under the matching
        # instances' parent reference (both shafts are one Shaft).
        self.choose_kind("indented")
        self.assertEqual(self.part_references(), ["Bearing6204"])
        self.choose_kind("summary")
        marks = [d.text(e) for e in d.find_all("#tree-rows .row.hit mark")]
        self.assertEqual(len(d.find_all("#tree-rows .row.hit")), 4)
        self.assertTrue(marks and all(m.lower() == "bearing" for m in marks), marks)
        self.search("no such thing")
        self.assertEqual(self.row_names(), [])
        self.assertEqual(d.text(d.find("#search-status")), "nothing matches")
        self.search("")
        self.assertEqual(len(self.row_names()), 9)
        self.assertEqual(len(self.part_references()), 5)

    def part_references(self):
        d = self.driver
        column = d.script("return Array.from(document.querySelectorAll('#parts thead th'))"
                          ".map(function (th) { return th.textContent; }).indexOf('Reference');")
        return [d.script("return arguments[0].cells[%d].textContent;" % column, {ELEMENT_KEY: r})
                for r in d.find_all("#parts tbody tr")]

    def downloaded_csv(self):
        """Clicks the CSV button and returns the text of what it hands the browser to save."""
        d = self.driver
        d.script("""window.csvBlob = null;
                    if (!window.csvHooked) {
                      var made = URL.createObjectURL;
                      URL.createObjectURL = function (blob) { window.csvBlob = blob; return made.call(URL, blob); };
                      window.csvHooked = true;
                    }""")
        d.click(d.find("#csv"))
        return d.execute_async("window.csvBlob.text().then(arguments[arguments.length - 1]);")

    def test_2b_csv_is_the_shown_list(self):
        # Unsearched, the download is the bom command's CSV; searched, its rows
        # that the search leaves.
        d = self.driver
        self.search("")
        for kind in ("summary", "indented"):
            self.choose_kind(kind)
            bom = subprocess.run([OPTIONS.tool, "bom", self.xml, "--kind", kind, "--format", "csv"], capture_output=True)
            self.assertEqual(bom.returncode, 0, bom.stderr)
            self.assertEqual(self.downloaded_csv(), bom.stdout.decode())
        self.choose_kind("summary")
        self.search("bolt")
        lines = self.downloaded_csv().split("\r\n")
        self.assertEqual(len(lines), 3, lines)  # the header, one row, the end
        self.assertTrue(lines[1].startswith("5,8,part,BoltM8x25,"), lines[1])
        self.search("")

    def test_2c_indented_list_is_indented_and_the_table_fits(self):
        d = self.driver
        self.search("")
        self.choose_kind("indented")
        indents = d.script("""
            var heads = Array.from(document.querySelectorAll('#parts thead th')).map(function (th) { return th.textContent; });
            var level = heads.indexOf('Level'), item = heads.indexOf('Item'), out = {};
            document.querySelectorAll('#parts tbody tr').forEach(function (tr) {
              out[tr.cells[level].textContent] = parseFloat(getComputedStyle(tr.cells[item]).paddingLeft);
            });
            return out;""")
        self.assertEqual(sorted(indents), ["1", "2"])
        self.assertGreater(indents["2"], indents["1"])
        # At 1400 pixels every column, the Document and the attributes' included,
        # lies inside the list's pane.
        for kind in ("indented", "summary"):
            self.choose_kind(kind)
            cut = d.script("""
                var box = document.getElementById('parts-scroll').getBoundingClientRect();
                return Array.from(document.querySelectorAll('#parts thead th'))
                  .filter(function (th) { return th.getBoundingClientRect().right > box.right + 0.5; })
                  .map(function (th) { return th.textContent; });""")
            self.assertEqual(cut, [], kind)
            heads = [d.text(e) for e in d.find_all("#parts thead th")]
            for column in ("Document", "Material", "Length"):
                self.assertIn(column, heads)
        self.choose_kind("summary")

    def part_row(self, reference, item=None):
        d = self.driver
        rows = [r for r in d.find_all("#parts tbody tr")
                if reference in d.text(r) and (item is None or d.text(r).startswith(item + " "))]
        self.assertEqual(len(rows), 1, reference)
        return rows[0]

    def selected_rows(self):
        d = self.driver
        return sorted(d.text(e) for e in d.find_all("#tree-rows .row.sel .name"))

    def choose_kind(self, kind):
        d = self.driver
        select = d.find("#kind")
        option = [o for o in d.find_all("option", select) if d.text(o) == kind]
        self.assertEqual(len(option), 1, kind)
        d.click(select)
        d.click(option[0])

    def test_3_part_row_selects_its_instances(self):
        d = self.driver
        bolt = self.part_row("BoltM8x25")
        self.assertIn(" 8 part BoltM8x25", d.text(bolt))  # Item, Quantity, Kind, Reference
        d.click(bolt)
        marked = [d.text(r) for r in d.find_all("#parts tbody tr.sel")]
        self.assertEqual(len(marked), 1)
        self.assertIn("BoltM8x25", marked[0])
        self.assertEqual(self.selected_rows(), sorted(["Cover bolt %d" % i for i in range(1, 5)] +
                                                      ["Flange bolt 1", "Flange bolt 2"] * 2))
        self.assertIn("8 instances selected", d.text(d.find("#details")))
        # In the indented list a row counts the instances under its parent.
        self.choose_kind("indented")
        d.click(self.part_row("BoltM8x25", "2 2.3"))
        self.assertEqual(self.selected_rows(), ["Flange bolt 1", "Flange bolt 1", "Flange bolt 2", "Flange bolt 2"])
        # The parts list holds no assemblies.
        self.choose_kind("parts")
        texts = [d.text(r) for r in d.find_all("#parts tbody tr")]
        self.assertEqual(len(texts), 4)
        self.assertFalse([t for t in texts if "Shaft " in t or "assembly" in t], texts)
        self.choose_kind("summary")

    def test_4_instance_shows_details_and_its_part_row(self):
        d = self.driver
        self.search("")
        flange = [e for e in d.find_all("#tree-rows .row") if d.text(e).startswith("Output flange")]
        self.assertEqual(len(flange), 1)
        d.click(flange[0])
        details = d.text(d.find("#details"))
        self.assertIn("Gearbox.1/CS_Output", details)
        self.assertIn("0, -40, 128.5", details)
        self.assertIn("90\u00b0", details)
        housing = [e for e in d.find_all("#tree-rows .row") if d.text(e).startswith("Housing")]
        d.click(housing[0])
        details = d.text(d.find("#details"))
        for text in ("Gearbox.1/Housing.1", "Material", "EN-GJL-250", "String", "DETAILED",
                     "C:/Products/Gearbox/Housing.stp.3", "LIGHT", "C:/Products/Gearbox/Drawings/Housing.pdf",
                     "Revision"):
            self.assertIn(text, details)
        marked = [d.text(r) for r in d.find_all("#parts tbody tr.sel")]
        self.assertEqual(len(marked), 1)
        self.assertIn("Housing", marked[0])

    def test_5_view_is_not_blank(self):
        d = self.driver
        canvas = d.find("#view")
        shot = base64.b64decode(d.command("GET", "/element/%s/screenshot" % canvas))
        pixels = png_pixels(shot)
        colours = {p for row in pixels for p in row}
        self.assertGreater(len(colours), 3, "the 3D view shows one colour only")
        background = max(colours, key=lambda c: sum(row.count(c) for row in pixels))
        drawn = sum(1 for row in pixels for p in row if p != background)
        self.assertGreater(drawn, 200, "the 3D view draws almost nothing")
        # The placements of the file, on a grid whose spacing the view names.
        self.assertEqual(d.text(d.find("#view-scale")), "grid 10")
        if OPTIONS.screenshot:
            # The clicks above scrolled the wide parts list sideways to their rows.
            d.script("document.getElementById('parts-scroll').scrollLeft = 0;")
            with open(OPTIONS.screenshot, "wb") as f:
                f.write(base64.b64decode(d.command("GET", "/screenshot")))

    def test_5b_hover_names_an_instance(self):
        # The pointer moves over the view in small steps until a label shows.
        d = self.driver
        label = d.script("""
            var canvas = document.getElementById('view'), tip = document.getElementById('view-tip');
            var box = canvas.getBoundingClientRect();
            for (var y = 4; y < box.height; y += 6) {
              for (var x = 4; x < box.width; x += 6) {
                canvas.dispatchEvent(new MouseEvent('mousemove', {clientX: box.left + x, clientY: box.top + y, bubbles: true}));
                if (!tip.hidden) return tip.textContent;
              }
            }
            return null;""")
        self.assertIsNotNone(label, "no instance is labelled on hover")
        self.assertIn(" \u2014 Gearbox.1", label)

    def test_6_no_console_errors(self):
        errors = [e for e in self.driver.console() if e.get("level") == "SEVERE"]
        self.assertEqual(errors, [])

    def test_7_finding_links_to_its_instance(self):
        d = self.driver
        xml = os.path.join(self.dir, "faulty.xml")
        page = os.path.join(self.dir, "faulty.html")
        with open(xml, "w") as f:
            f.write(FAULTY)
        run = subprocess.run([OPTIONS.tool, "report", xml, "-o", page], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        d.command("POST", "/url", {"url": "file://" + page})
        self.assertTrue(d.wait("return document.body.dataset.ready === '1'"))
        findings = d.find_all("#findings li")
        texts = [d.text(f) for f in findings]
        lost = [f for f, t in zip(findings, texts) if "CHILD_WITHOUT_REFLINK" in t]
        self.assertEqual(len(lost), 1, texts)
        self.assertIn("errors 1", d.text(d.find("#head")))
        # All three instances sit at one point: the view lays the structure out.
        self.assertIn("layout of the structure", d.text(d.find("#view-scale")))
        d.click(d.find_all("a.link", lost[0])[0])
        self.assertEqual(self.selected_rows(), ["Lost"])
        self.assertIn("Top.1/Lost.1", d.text(d.find("#details")))
        errors = [e for e in d.console() if e.get("level") == "SEVERE"]
        self.assertEqual(errors, [])


    def test_8_deep_product_opens_and_writes_short_paths(self):
        # A hundred thousand levels: the validator stops at its depth limit,
        # and the finding's link names its instance by a path of a few
        # levels around the count of those between, as the tool writes one.
        d = self.driver
        xml = os.path.join(self.dir, "deep.xml")
        page = os.path.join(self.dir, "deep.html")
        levels = 100000
        with open(xml, "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<E-BOM Version="0.2">\n<Exposition Version="0.2">'
                    '<Structure>\n<Root Identifier="R" Name="R">\n')
            f.write("".join('<Child Identifier="N%d" Name="n"><RefLink Id="P"/>\n' % i for i in range(levels)))
            f.write("</Child>" * levels + '</Root>\n<Reference Identifier="P" Name="p"/></Structure></Exposition>'
                    "</E-BOM>\n")
        run = subprocess.run([OPTIONS.tool, "report", xml, "-o", page], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        d.command("POST", "/url", {"url": "file://" + page})
        self.assertTrue(d.wait("return document.body.dataset.ready === '1'", 120))
        self.assertIn("instances 100,001", d.text(d.find("#head")))
        findings = [f for f in d.find_all("#findings li") if "DEPTH_LIMIT" in d.text(f)]
        self.assertEqual(len(findings), 1)
        link = d.find_all("a.link", findings[0])[0]
        path = d.text(link)
        names = path.split("/")
        self.assertEqual(names[:6], ["R", "N0", "N1", "N2", "N3", "N4"])
        last = int(names[-1][1:])
        self.assertEqual(names[6], "...(%d levels)" % (last + 2 - 18))
        self.assertEqual(names[7:], ["N%d" % i for i in range(last - 11, last + 1)])
        d.click(link)
        self.assertIn(path, d.text(d.find("#details")).splitlines())
        errors = [e for e in d.console() if e.get("level") == "SEVERE"]
        self.assertEqual(errors, [])


    def test_9_page_opens_without_the_browsers_decompression(self):
        # The same page where the browser has no DecompressionStream: its own
        # inflate reads the data, and the page shows the same.
        d = self.driver
        with open(os.path.join(self.dir, "gearbox.html"), encoding="utf-8") as f:
            page = f.read()
        marker = '<script type="application/json" id="ebom-data">'
        self.assertEqual(page.count(marker), 1)
        older = os.path.join(self.dir, "older-browser.html")
        with open(older, "w", encoding="utf-8") as f:
            f.write(page.replace(marker, "<script>delete window.DecompressionStream;</script>\n" + marker))
        d.command("POST", "/url", {"url": "file://" + older})
        self.assertTrue(d.wait("return document.body.dataset.ready === '1'"))
        self.assertEqual(d.script("return document.body.dataset.inflate;"), "script")
        self.assertEqual(self.row_names()[:3], ["Gearbox GB-200", "Housing", "Input shaft"])
        self.assertEqual(len(self.part_references()), 5)
        self.assertEqual(self.downloaded_csv().count("\r\n"), 6)
        errors = [e for e in d.console() if e.get("level") == "SEVERE"]
        self.assertEqual(errors, [])


# A product whose second instance points to no reference.
FAULTY = """<?xml version='1.0' encoding='UTF-8' ?>
<E-BOM Version = "0.2" xmlns = "http://www.corvane.com/G7/Schema/E-BOM">
<Exposition Version = "0.2">
<Structure>
<Root Identifier = "Top.1" Name = "Top">
<Child Identifier = "Kept.1" Name = "Kept">
<RefLink Id = "P"/></Child>
<Child Identifier = "Lost.1" Name = "Lost">
</Child></Root>
<Reference Identifier = "P" Name = "P"/></Structure></Exposition></E-BOM>
"""


def measure(page):
    """Times opening a page and one search in it: the time to the page's ready
    mark and the search's time as the page's own clock sees it."""
    with tempfile.TemporaryDirectory(prefix="ebom-report-") as profile:
        d = WebDriver(OPTIONS.chromium, OPTIONS.chromedriver, profile)
        try:
            start = time.time()
            d.command("POST", "/url", {"url": "file://" + os.path.abspath(page)})
            d.wait("return document.body.dataset.ready === '1'", 300)
            opened = time.time() - start
            took = d.script("""
                var box = document.getElementById('search'), t0 = performance.now();
                box.value = arguments[0];
                box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));
                return [performance.now() - t0, document.getElementById('search-status').textContent];""",
                            OPTIONS.query)
            print("opened in %.2f s; search %r took %.0f ms: %s" % (opened, OPTIONS.query, took[0], took[1]))
            errors = [e for e in d.console() if e.get("level") == "SEVERE"]
            print("console errors: %d" % len(errors))
            if OPTIONS.screenshot:
                with open(OPTIONS.screenshot, "wb") as f:
                    f.write(base64.b64decode(d.command("GET", "/screenshot")))
        finally:
            d.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool")
    parser.add_argument("--example")
    parser.add_argument("--screenshot")
    parser.add_argument("--measure")
    parser.add_argument("--query", default="bolt")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.chromium = find_program("EBOM_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
    OPTIONS.chromedriver = find_program("EBOM_CHROMEDRIVER", ["chromedriver"])
    if not OPTIONS.chromium or not OPTIONS.chromedriver:
        print("SKIPPED: the report page needs Chromium and chromedriver to be tested (Debian: apt-get install "
              "chromium chromium-driver), on PATH or named by EBOM_CHROMIUM and EBOM_CHROMEDRIVER")
        return SKIP
    if OPTIONS.measure:
        measure(OPTIONS.measure)
        return 0
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
