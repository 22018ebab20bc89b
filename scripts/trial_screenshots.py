"""Pictures of the trial build as a user starts it, for docs/screenshots/ (run by scripts/screenshots).

For each window size (the size the window opens at, then 800 x 600 and 1280 x 720) the trial build
starts afresh on a virtual display of its own, in a folder holding real WAVs from the test fixtures
(the computer side's first folder), and every page is photographed as the window shows it: the
connect page, the legacy SysEx page, the drop page and the explore page with each of its data
sources. It moves through the window with scripts/e2e's clicks and waits on the layout dump.

    python3 scripts/trial_screenshots.py --app build/testing/ferrin-trial --out docs/screenshots
"""

import argparse
import importlib.machinery
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

REPOSITORY = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPOSITORY / "scripts"))


def load_e2e():
    loader = importlib.machinery.SourceFileLoader("ferrin_e2e", str(REPOSITORY / "scripts/e2e"))
    spec = importlib.util.spec_from_loader("ferrin_e2e", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


e2e = load_e2e()

# Real WAVs that the tests read, as a user's folder of samples.
FIXTURE_WAVS = ["mono-48k.wav", "stereo-44k-loop.wav", "mono-8bit-22k.wav"]
SIZES = [None, (800, 600), (1280, 720)]
# The data source selector's items, the second "Samples" being the sample slots.
DATA_SOURCES = [("Samples", 0, "samples"), ("Presets", 0, "presets"), ("Projects", 0, "projects"), ("Sounds", 0, "sounds"),
                ("Samples", 1, "sample-slots")]


class PictureRun(e2e.Run):
    def __init__(self, args, size):
        super().__init__(args)
        self.size = size
        self.out = Path(args.out).resolve()
        self.samples = self.work / "samples"
        self.samples.mkdir()
        for name in FIXTURE_WAVS:
            shutil.copy(REPOSITORY / "fuzz/corpus/audio_file_read" / name, self.samples / name)
        self.suffix = None

    def start_app(self):
        output = open(self.app_output, "wb")
        self.app = subprocess.Popen([str(Path(self.args.app).resolve())], cwd=self.samples, env=self.environment(),
                                    stdout=output, stderr=subprocess.STDOUT, start_new_session=True)

    def picture(self, name):
        """The main window alone, as it is on the screen."""
        path = self.out / f"{name}-{self.suffix}.png"
        subprocess.run(["import", "-display", self.display, "-window", self.window, str(path)], check=True)
        width, height = struct.unpack(">II", path.read_bytes()[16:24])
        window = self.main_window(self.screen())["bounds"]
        if [width, height] != window[2:]:
            raise e2e.Failure(f"{path.name} is {width} x {height}, the window {window[2]} x {window[3]}")
        e2e.say(f"picture {path.name}")

    def settled(self, screen):
        """Nothing sliding: the shown page fills the window."""
        return self.shown_page(screen) is not None

    def open_window(self):
        window = self.wait("the main window", self.main_window)
        self.window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Ferrin$"], check=True,
                                     capture_output=True, text=True, env={**os.environ, "DISPLAY": self.display},
                                     timeout=e2e.TIMEOUT).stdout.split()[0]
        if self.size is None:
            width, height = window["bounds"][2], window["bounds"][3]
            self.suffix = f"opening-{width}x{height}"
        else:
            width, height = self.size
            self.suffix = f"{width}x{height}"
            # Wholly on the screen, or the picture is cut at its edge.
            self.xdotool("windowmove", "--sync", self.window, 0, 0)
            self.xdotool("windowsize", "--sync", self.window, width, height)
            self.wait("the window at its new size", lambda s: (self.main_window(s) or {}).get("bounds") == [0, 0, width, height])

    def run(self):
        self.start_display()
        self.start_app()
        self.open_window()

        self.wait("the connect page with the device offered", lambda s:
                  self.shown_page(s) == 0 and s.one(cls="SpecialButton$", text="Connect", pred=lambda e: e["enabled"]))
        self.picture("connect-page")

        page = self.act("the link to the SysEx page", lambda s: s.one(cls="RawTextButton", text="go to the SYSEX FERRIN page."),
                        lambda s: s.one(cls="^LegacyOSUpgradePage$", pred=lambda e: e["visible"] == e["bounds"]))
        self.wait_for("its title", cls="SmallLabel", text="SysEx Ferrin", inside=page)
        self.picture("legacy-sysex-page")
        self.act("the legacy page's close button", lambda s: s.one(cls="^FontButton$", inside=page),
                 lambda s: not s.has(cls="^LegacyOSUpgradePage$") and self.shown_page(s) == 0)

        self.act("Connect", lambda s: s.one(cls="SpecialButton$", text="Connect", pred=lambda e: e["enabled"]),
                 lambda s: self.shown_page(s) == 1 and s.has(cls="^DropPage$"))
        self.wait("the device's name in the header", lambda s: s.has(cls="DeviceInfoComponent"))
        self.picture("drop-page")

        self.act("Explore", lambda s: s.one(cls="TopMenuButton", text="Explore"),
                 lambda s: s.one(cls="^ExplorerPage$", pred=lambda e: e["visible"] == e["bounds"]))
        self.wait("the computer side's WAVs", lambda s: self.row(s, "Local Machine", FIXTURE_WAVS[0]))
        for item, nth, name in DATA_SOURCES:
            self.choose("DataSourceSelector", item, nth)
            if name == "samples":
                self.wait_row("the sample file system's root", "MachineFileTable", "Drums")
            self.picture("explore-" + name)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", default=str(REPOSITORY / "build/testing/ferrin-trial"))
    parser.add_argument("--out", default=str(REPOSITORY / "docs/screenshots"))
    parser.add_argument("--keep", action="store_true", help="keep the temporary folders (home, log, layout dump)")
    args = parser.parse_args()
    args.screenshots = tempfile.mkdtemp(prefix="ferrin-pictures-")
    args.xdnd_drop = Path(args.app).resolve().parent / "xdnd-drop"
    Path(args.out).mkdir(parents=True, exist_ok=True)

    status = 0
    for size in SIZES:
        run = PictureRun(args, size)
        try:
            run.run()
        except (e2e.Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
            e2e.say(f"FAILED at {size or 'the opening size'}: {failure}")
            run.write_history()
            e2e.say(f"home, log and layout dump kept in {run.work}")
            args.keep = True
            status = 1
        finally:
            run.stop()
            if not args.keep:
                shutil.rmtree(run.work, ignore_errors=True)
    shutil.rmtree(args.screenshots, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
