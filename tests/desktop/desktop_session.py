"""A desktop of its own for the window tests: an X server (Xvfb) with a small window manager
(openbox), the accessibility bus of the session the tests run in (dbus-run-session), and the
program started in it with Qt's accessibility on. Keys and clicks go through the X server
(xdotool), as a person's do; what a person (or a screen reader) sees is read from the
accessibility tree (AT-SPI): the active window, the focused widget, the texts, the selected rows.
"""

import os
import shutil
import subprocess
import tempfile
import time

import pyatspi


class StepFailed(AssertionError):
    pass


def _states(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def _name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def _role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def children(acc):
    try:
        count = acc.childCount
    except Exception:
        return []
    out = []
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            out.append(child)
    return out


def descendants(acc, depth=0, limit=40):
    """Every accessible under acc, acc first (a table's cells are not walked: only its rows'
    selection is read, through the table interface)."""
    yield acc
    if depth >= limit or _role(acc) in ("table", "tree table"):
        return
    for child in children(acc):
        yield from descendants(child, depth + 1, limit)


class Session:
    def __init__(self, bin_dir, shots_dir, name):
        self.bin_dir = bin_dir
        self.shots_dir = shots_dir
        self.name = name
        self.work = tempfile.mkdtemp(prefix="siops-desktop-")
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        self.processes = []
        self.app_process = None
        self.step = "start"
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise StepFailed("Xvfb did not start")
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        for variable in ("FIREBIRD", "FIREBIRD_LOCK", "NUVA_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                         "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            self.env.pop(variable, None)
        self.env.update({"DISPLAY": self.display, "HOME": self.home, "LC_ALL": "C.UTF-8",
                         "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        wm_config = os.path.join(self.work, "openbox.xml")
        with open(wm_config, "w") as f:
            # New windows take the focus, as a person expects of a window they opened.
            f.write('<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc">'
                    '<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>'
                    '<placement><policy>Smart</policy></placement></openbox_config>')
        self.processes.append(subprocess.Popen(["openbox", "--config-file", wm_config], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.environ["DISPLAY"] = self.display

    # --- the program --------------------------------------------------------------------------

    def siops(self, *args):
        """The command line, as the user would run it (to make a demo installation, say)."""
        result = subprocess.run([os.path.join(self.bin_dir, "siops"), *args], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            raise StepFailed("siops %s: %s" % (" ".join(args), result.stdout))
        return result.stdout

    def start(self, *args):
        self.app_process = subprocess.Popen([os.path.join(self.bin_dir, "siops-nuva"), *args], env=self.env,
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.processes.append(self.app_process)
        return self.wait(self.application, "the program in the accessibility tree")

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.app_process.pid:
                    return app
            except Exception:
                continue
        return None

    # --- what a person sees -------------------------------------------------------------------

    def windows(self):
        app = self.application()
        return [w for w in children(app)] if app else []

    def active_window(self):
        for w in self.windows():
            states = _states(w)
            if states is not None and states.contains(pyatspi.STATE_ACTIVE):
                return w
        return None

    def active_title(self):
        w = self.active_window()
        return _name(w) if w is not None else None

    def focused(self):
        w = self.active_window()
        if w is None:
            return None
        for acc in descendants(w):
            states = _states(acc)
            if states is not None and states.contains(pyatspi.STATE_FOCUSED):
                return acc
        return None

    def texts(self, window=None):
        """The names of every accessible of the window (labels, buttons, texts) in tree order."""
        w = window if window is not None else self.active_window()
        return [_name(acc) for acc in descendants(w)] if w is not None else []

    def find(self, predicate, window=None):
        w = window if window is not None else self.active_window()
        if w is None:
            return None
        for acc in descendants(w):
            if predicate(acc):
                return acc
        return None

    # --- what a person does -------------------------------------------------------------------

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "60", *keys], env=self.env, check=True)
        time.sleep(0.3)

    def click(self, acc, double=False):
        """A click of the mouse in the middle of the accessible, through the X server."""
        extents = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat",
                        "2" if double else "1", "--delay", "80", "1"], env=self.env, check=True)
        time.sleep(0.3)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, check=True)
        time.sleep(0.3)

    # --- steps --------------------------------------------------------------------------------

    def wait(self, what, description, timeout=30.0):
        """what() until it gives something true; that value. A step that never comes fails, with a
        screenshot of the screen as it was."""
        self.step = description
        end = time.monotonic() + timeout
        while True:
            try:
                value = what()
            except Exception:
                value = None
            if value:
                return value
            if time.monotonic() > end:
                raise StepFailed("never happened: %s (active window: %r)" % (description, self.active_title()))
            time.sleep(0.2)

    def screenshot(self, label):
        os.makedirs(self.shots_dir, exist_ok=True)
        path = os.path.join(self.shots_dir, "%s-%s.png" % (self.name, label))
        try:
            from PIL import ImageGrab
            ImageGrab.grab(xdisplay=self.display).save(path)
        except Exception as e:  # a missing screenshot never hides the failure itself
            return "(no screenshot: %s)" % e
        return path

    def close(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
        shutil.rmtree(self.work, ignore_errors=True)
