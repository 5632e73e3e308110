#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program read over the AT-SPI bus as a screen reader reads it.

Starts an X server (Xvfb) and a D-Bus session with the accessibility bus, the program with Qt's
accessibility on, and a client that reads the text area as Orca does: on each caret-moved event
the caret's line, word and character. With the text given on the program's command line it
times each AT-SPI text call a reader makes (at offset 0 and at character 50,000,000, or the
middle of a shorter text) and the arrow keys a reader presses, from the key to the caret's line
read, and a paste of a megabyte at the end of the text; then the window's open, "&Ok" and save, from the key to the status text, with the client
reading; then, on a file of one long line, the same calls and Ctrl+End and Ctrl+Home, from the
key to the caret's line read at the new place, and its save.

    bench/atspi_reader.py --program build/mutatesto --text bench/out/text.txt \
        --table bench/out/table.tsv --work bench/out/atspi [--line-mebibytes 50]

Needs Xvfb, xdotool, at-spi2-core, dbus and python3-pyatspi (scripts/bootstrap installs them);
it runs with the system's Python, which has the pyatspi bindings. Without them, or when no
X server or bus can be started, it says so in one line and exits with 0.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

INSIDE = "MUTATESTO_ATSPI_SESSION"

# The offset a reader asks about far into the text, in characters (the middle of a shorter one).
FAR_OFFSET = 50_000_000

# What the reader pastes at the end of the text: about a megabyte.
PASTED_CHARACTERS = 1_000_000

# How long the client waits for an answer, in seconds. libatspi gives up after 0.8 s unless told
# otherwise; here a slow answer is timed, not dropped.
CALL_TIMEOUT = 300


def skip(reason):
    """The one line that says the measurement over the bus did not run, and why."""
    print("== skipped: the AT-SPI measurements need %s" % reason)
    sys.stdout.flush()
    return 0


def missing_tools():
    """What of Xvfb, D-Bus, xdotool, the accessibility bus and pyatspi is not there."""
    missing = [tool for tool in ("Xvfb", "dbus-run-session", "xdotool")
               if shutil.which(tool) is None]
    if not any(os.path.exists(os.path.join(folder, "at-spi-bus-launcher"))
               for folder in ("/usr/libexec", "/usr/lib/at-spi2-core")):
        missing.append("at-spi2-core")
    try:
        import pyatspi  # noqa: F401  (the module starts nothing until it is used)
    except Exception:
        missing.append("python3-pyatspi")
    return missing


def start_session(argv):
    """Runs this script again inside a fresh X server and D-Bus session."""
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A timeout's SIGTERM still takes the X server down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        time.sleep(1)
        if xvfb.poll() is not None:
            return skip("an X server, and Xvfb could not start one on %s" % display)
        env = dict(os.environ, DISPLAY=display, **{INSIDE: "1"})
        env.pop("QT_QPA_PLATFORM", None)
        return subprocess.call(["dbus-run-session", "--", sys.executable] + argv, env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, type=os.path.abspath)
    parser.add_argument("--text", required=True, help="a large text of ordinary lines")
    parser.add_argument("--table", required=True, help="a table of pairs for the &Ok pass")
    parser.add_argument("--work", required=True, help="a folder for the files it writes")
    parser.add_argument("--line-mebibytes", type=int, default=50)
    parser.add_argument("--skip-line", action="store_true", help="leave out the file of one line")
    parser.add_argument("--skip-window", action="store_true",
                        help="leave out the open, &Ok and save through the window's keys")
    args = parser.parse_args()
    if not os.environ.get(INSIDE):
        missing = missing_tools()
        if missing:
            return skip(", ".join(missing) + " (scripts/bootstrap installs them)")
        return start_session([os.path.abspath(__file__)] + sys.argv[1:])
    try:
        session = Session(args)
    except Exception as error:
        return skip("the accessibility bus, and none could be reached: %s" % str(error)[:80])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        return session.run()
    finally:
        session.quit()


class Session:
    def __init__(self, args):
        self.args = args
        os.makedirs(args.work, exist_ok=True)
        # Imported here: outside the session there is no bus to connect to.
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.glib = GLib
        pyatspi.Registry.getDesktop(0).childCount  # fails when no bus answers
        pyatspi.setTimeout(CALL_TIMEOUT * 1000, CALL_TIMEOUT * 1000)
        self.caret_reads = []  # (time read, offset, line) for each caret event
        self.status = None
        self.memo = None
        self.program = None

    # ---- the program ----

    def launch(self, file_path=None):
        """Starts the program, with a file to open when given; ms from the start to the status
        text naming the file."""
        start = time.perf_counter()
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        command = [self.args.program] + ([file_path] if file_path else [])
        self.program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        app = self.wait_for(lambda: self.find_application(), 30, "the program on the bus")
        self.memo = self.wait_for(lambda: self.find(app, lambda a: a.name == "Testo"), 30,
                                  "the text area")
        self.status = self.wait_for(
            lambda: self.find(app, lambda a: a.getRole() == self.pyatspi.ROLE_STATUS_BAR), 30,
            "the status bar")
        self.window = self.memo.parent
        if file_path:
            self.wait_for(lambda: self.status_text() == file_path, 600, "the open")
        opened = (time.perf_counter() - start) * 1000
        self.focus_window()
        return opened

    def quit(self):
        if self.program:
            self.program.terminate()
            self.program.wait()
            self.program = None

    def find_application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.program.pid:
                return app
        return None

    def find(self, root, predicate):
        try:
            return self.pyatspi.findDescendant(root, predicate, breadth_first=True)
        except Exception:
            return None

    def focus_window(self):
        ids = subprocess.run(["xdotool", "search", "--pid", str(self.program.pid)],
                             capture_output=True, text=True).stdout.split()
        for window in ids:
            subprocess.run(["xdotool", "windowfocus", "--sync", window],
                           stderr=subprocess.DEVNULL)

    def click(self, accessible, dx=40, dy=10):
        extents = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", str(extents.x + dx), str(extents.y + dy),
                        "click", "1"], check=True)
        self.pump(0.5)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "20"] + list(keys), check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "5", text], check=True)

    # ---- waiting while the client reads ----

    def pump(self, seconds):
        """Runs the client's event loop (its reads happen in the handlers) for a while."""
        context = self.glib.MainContext.default()
        end = time.perf_counter() + seconds
        while time.perf_counter() < end:
            context.iteration(False)
            time.sleep(0.001)

    def wait_for(self, condition, seconds, what):
        end = time.perf_counter() + seconds
        while time.perf_counter() < end:
            value = condition()
            if value:
                return value
            self.pump(0.02)
        raise RuntimeError("gave up waiting for " + what)

    def status_text(self):
        try:
            return self.status.name
        except Exception:
            return None

    # ---- a reader's listener ----

    def is_memo(self, accessible):
        # Each event brings its own proxy of the object: compare what it is.
        try:
            return accessible.getRole() == self.pyatspi.ROLE_TEXT and accessible.name == "Testo"
        except Exception:
            return False

    def on_caret_moved(self, event):
        """What Orca does on a caret move: the caret's line, word and character."""
        if not self.is_memo(event.source):
            return
        try:
            self.read_at_caret(event)
        except Exception:  # the client gave up waiting: the line stays unread
            self.caret_reads.append((time.perf_counter(), event.detail1, None))

    def read_at_caret(self, event):
        text = event.source.queryText()
        offset = event.detail1
        line = text.getTextAtOffset(offset, self.pyatspi.TEXT_BOUNDARY_LINE_START)
        text.getTextAtOffset(offset, self.pyatspi.TEXT_BOUNDARY_WORD_START)
        text.getTextAtOffset(offset, self.pyatspi.TEXT_BOUNDARY_CHAR)
        text.characterCount
        self.caret_reads.append((time.perf_counter(), offset, line[0]))

    def on_text_changed(self, event):
        """A reader reads the line where text changed."""
        if not self.is_memo(event.source):
            return
        try:
            text = event.source.queryText()
            text.getTextAtOffset(text.caretOffset, self.pyatspi.TEXT_BOUNDARY_LINE_START)
        except Exception:  # the client gave up waiting
            pass

    def listen(self):
        registry = self.pyatspi.Registry
        registry.registerEventListener(self.on_caret_moved, "object:text-caret-moved")
        registry.registerEventListener(self.on_text_changed, "object:text-changed")
        registry.registerEventListener(lambda event: None, "object:property-change:accessible-name")
        registry.registerEventListener(lambda event: None, "focus:")

    # ---- the measurements ----

    def settle(self):
        """Waits until the program answers again after a call the client gave up on."""
        end = time.perf_counter() + 600
        while time.perf_counter() < end:
            try:
                self.memo.queryText().caretOffset
                return
            except Exception:
                self.pump(0.1)

    def time_call(self, name, call):
        """The median of three answers in ms, or of one when it takes over a second."""
        times = []
        for _ in range(3):
            start = time.perf_counter()
            try:
                answer = call()
            except Exception:  # the client gave up waiting
                print("  %-38s no answer in %d s" % (name, CALL_TIMEOUT))
                self.settle()
                break
            times.append((time.perf_counter() - start) * 1000)
            if times[-1] > 1000:
                break
        if times:
            size = len(answer[0]) if isinstance(answer, tuple) else (
                len(answer) if isinstance(answer, str) else None)
            print("  %-38s %10.2f ms%s" % (name, statistics.median(times),
                                           "" if size is None else "  (%d characters)" % size))
        sys.stdout.flush()

    def time_calls(self, title):
        """Each text call a reader makes, on the open text."""
        text = self.memo.queryText()
        count = text.characterCount
        far = FAR_OFFSET if count > FAR_OFFSET else count // 2
        b = self.pyatspi
        print("%s: %d characters, far offset %d" % (title, count, far))
        # Not a text call: how long the window takes to answer anything just then.
        self.time_call("the status bar's name (no text call)", lambda: self.status.name)
        self.time_call("CharacterCount", lambda: text.characterCount)
        self.time_call("CaretOffset", lambda: text.caretOffset)
        self.time_call("GetText(0, 100)", lambda: text.getText(0, 100))
        for offset, where in ((0, "0"), (far, "far")):
            for boundary, what in ((b.TEXT_BOUNDARY_LINE_START, "line"),
                                   (b.TEXT_BOUNDARY_WORD_START, "word"),
                                   (b.TEXT_BOUNDARY_SENTENCE_START, "sentence"),
                                   (b.TEXT_BOUNDARY_CHAR, "char")):
                self.time_call("GetTextAtOffset %s %s" % (where, what),
                               lambda: text.getTextAtOffset(offset, boundary))
            self.time_call("GetAttributeRun %s" % where,
                           lambda: text.getAttributeRun(offset, False))

    def time_keys(self, keys, timeout):
        """From each key to the caret's line read where the key took the caret, in ms."""
        for name, target in keys:
            self.pump(0.3)
            before = len(self.caret_reads)
            start = time.perf_counter()
            self.key(name)

            def arrived():
                return any(target is None or offset == target
                           for _, offset, _ in self.caret_reads[before:])
            try:
                self.wait_for(arrived, timeout, "a caret event")
                read_at, offset, line = self.caret_reads[-1]
                print("  %-12s %10.1f ms  caret %d, %s" % (
                    name, (read_at - start) * 1000, offset,
                    "no answer for its line" if line is None else
                    "line of %d characters: %r" % (len(line), line[:30])))
            except RuntimeError:
                print("  %-12s no caret event at the place in %d s" % (name, timeout))
                self.settle()
            sys.stdout.flush()

    def open_with_keys(self, path):
        """Alt+A, the path typed in the file dialog, Enter: ms from Enter to the status text."""
        self.key("alt+a")
        self.pump(1.0)
        self.type_text(path)
        start = time.perf_counter()
        self.key("Return")
        self.wait_for(lambda: self.status_text() == path, 300, "the open")
        return (time.perf_counter() - start) * 1000

    def read_lines(self, path):
        """The program started on `path`: the calls, then Down, Down, End, Home and a letter
        typed, as read."""
        print("== The window on %s (%d bytes), opened by its command line, with a reader "
              "listening" % (self.args.text, os.path.getsize(path)))
        print("  start to the file open            %8.0f ms" % self.launch(path))
        self.pump(2.0)
        self.time_calls("text area")
        print("  keys, from the key to the caret's line read:")
        self.click(self.memo)
        self.key("ctrl+Home")
        self.pump(1.0)
        self.time_keys([("Down", None), ("Down", None), ("End", None), ("Home", None),
                        ("x", None)], 60)
        self.paste_at_end(PASTED_CHARACTERS)
        self.quit()

    def paste_at_end(self, characters):
        """The first `characters` of the text selected over AT-SPI and copied with Ctrl+C, then
        Ctrl+End, Ctrl+V and a letter: ms from each key to the caret read after it."""
        text = self.memo.queryText()
        characters = min(characters, text.characterCount)
        text.setSelection(0, 0, characters)
        self.pump(0.5)
        self.key("ctrl+c")
        self.pump(1.0)
        self.key("ctrl+End")
        self.pump(1.0)
        count = text.characterCount
        print("  a paste of %d characters at the end, then a letter typed there, from the key to "
              "the caret's line read:" % characters)
        self.time_keys([("ctrl+v", count + characters), ("x", count + characters + 1)], 60)

    def read_long_line(self):
        """The program started on a file of one line: the calls, then Ctrl+End and Ctrl+Home and
        a letter typed at its start."""
        line_path = os.path.abspath(os.path.join(self.args.work, "line.txt"))
        words = "perch\u00e9 cos\u00ec parola ".encode()
        with open(line_path, "wb") as line:
            line.write(words * ((self.args.line_mebibytes << 20) // len(words)))
        print("== The window on a line of %d MiB, opened by its command line, with a reader "
              "listening" % self.args.line_mebibytes)
        print("  start to the file open            %8.0f ms" % self.launch(line_path))
        self.pump(2.0)
        self.time_calls("text area")
        count = self.memo.queryText().characterCount
        print("  keys, from the key to the caret's line read at the new place:")
        self.click(self.memo)
        self.key("ctrl+Home")
        self.pump(1.0)
        self.time_keys([("Right", 1), ("ctrl+End", count), ("ctrl+Home", 0), ("x", 1)], 180)
        saved_path = os.path.abspath(os.path.join(self.args.work, "line_saved.txt"))
        saved = self.save_with_keys(saved_path)
        with open(line_path, "rb") as line, open(saved_path, "rb") as result:
            same = result.read() == b"x" + line.read()
        print("  save, from Enter in the dialog    %8.0f ms; the file holds the line with the x "
              "typed: %s" % (saved, "yes" if same else "NO"))
        self.quit()

    def save_with_keys(self, path):
        """Alt+S, the path typed in the file dialog, Enter: ms from Enter to the status text."""
        if os.path.exists(path):
            os.remove(path)
        self.key("alt+s")
        self.pump(1.0)
        self.type_text(path)
        start = time.perf_counter()
        self.key("Return")
        self.wait_for(lambda: self.status_text() == path, 300, "the save")
        return (time.perf_counter() - start) * 1000

    def window_steps(self, text_path, table_path):
        """Open, "&Ok" and save through the window's keys, with the client reading."""
        out_path = os.path.abspath(os.path.join(self.args.work, "saved.txt"))
        print("== The window's open, &Ok and save on %s with a reader listening" % self.args.text)
        self.launch()
        opened = self.open_with_keys(text_path)
        self.pump(2.0)
        # The pairs for "&Ok", typed into the grid as a user types them.
        grid = self.find(self.window, lambda a: a.getRole() == self.pyatspi.ROLE_TABLE)
        grid_at = grid.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        cell = grid.queryTable().getAccessibleAt(1, 0).queryComponent().getExtents(
            self.pyatspi.DESKTOP_COORDS)
        self.click(grid, cell.x - grid_at.x + 10, cell.y - grid_at.y + cell.height // 2)
        with open(table_path, encoding="utf-8") as table:
            pairs = [line.rstrip("\n").split("\t") for line in table if line.strip()]
        for find, replace in pairs:
            self.type_text(find)
            self.key("Return", "Right")
            self.type_text(replace)
            self.key("Return", "Down", "Left")
        self.wait_for(lambda: grid.queryTable().nRows > len(pairs), 30, "the pairs in the grid")
        self.pump(1.0)
        start = time.perf_counter()
        self.key("alt+o")
        self.wait_for(lambda: self.status_text() == "Ho sostituito la stringa", 300, "the pass")
        passed = (time.perf_counter() - start) * 1000
        self.pump(2.0)
        saved = self.save_with_keys(out_path)
        print("  open, from Enter in the dialog    %8.0f ms" % opened)
        print("  &Ok, from the key                 %8.0f ms" % passed)
        print("  save, from Enter in the dialog    %8.0f ms" % saved)
        peak = self.peak_bytes()
        if peak is not None:
            print("  peak memory                       %8.0f MB = %.2f x the file"
                  % (peak / 1e6, peak / os.path.getsize(text_path)))
        self.quit()

    def peak_bytes(self):
        """The program's peak resident memory so far (VmHWM), or None where it cannot be read."""
        try:
            with open("/proc/%d/status" % self.program.pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) * 1024
        except OSError:
            pass
        return None

    def run(self):
        self.listen()
        text_path = os.path.abspath(self.args.text)
        self.read_lines(text_path)
        if not self.args.skip_line:
            self.read_long_line()
        if not self.args.skip_window:
            self.window_steps(text_path, os.path.abspath(self.args.table))
        return 0


if __name__ == "__main__":
    sys.exit(main())
