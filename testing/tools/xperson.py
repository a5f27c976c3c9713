"""Drives a program through an X server as a person does, for end-to-end tests.

Everything a test gives or reads goes the way a person's does: its own Xvfb
(a free display chosen by the server, `-displayfd`), optionally the openbox
window manager (`--sm-disable`, its own config folder), pointer moves in many
small steps and clicks at screen coordinates, keys held as long as a person
holds them (80 to 250 ms) or tapped (pressed and let go in one request, inside
one frame of the program), through the X test extension (libXtst by ctypes,
so these enter the server exactly as a mouse's and a keyboard's events do).
What is shown is read back from the server as pixels and checked as numbers
(not one colour, a region against a golden PNG at a tolerance, the colour of
an element); what is heard is the program's final mix, which OpenAL Soft
writes to a wave file (`sound_config`), measured in code (level, silence,
onsets) or by sox where it is installed.

    with XSession(tmp, size=(1024, 768), wm=True) as x:
        game = x.start(["./Kelvra"], cwd=folder, env=...)
        x.wait_window("Corvane")
        x.move_along([(512, 384), (40, 40)])
        x.hold("Return", 0.12)
        x.shot().save(tmp + "/menu.png")

Nothing here is shared between sessions; every process a session starts is
ended (by its own id) when it closes. Used by the tests' scripts and by
script/x-input; only test code uses it.
"""
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import time
import zlib

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# Characters typed through a key of another name.
_KEY_NAMES = {" ": "space", "@": "at", ".": "period", "-": "minus", "_": "underscore", "/": "slash",
              ":": "colon", ",": "comma"}


class XError(Exception):
    pass


# ---- pictures --------------------------------------------------------------------

class Picture:
    """An RGB picture: width, height and rows of bytes (3 a pixel)."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def part(self, box):
        x0, y0, x1, y1 = box
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        rows = b"".join(self.rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3] for y in range(y0, y1))
        return Picture(x1 - x0, y1 - y0, rows)

    def colours(self):
        return {self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3)}

    def is_one_colour(self):
        return len(self.colours()) <= 1

    def differs(self, other, tolerance=0):
        """How many pixels differ from another picture of the same size by more
        than the tolerance in some channel (-1 for another size)."""
        if (self.width, self.height) != (other.width, other.height):
            return -1
        a, b = self.rgb, other.rgb
        return sum(1 for i in range(0, len(a), 3)
                   if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > tolerance)

    def matches_golden(self, path, tolerance, box=None, allowed=0):
        """The picture (or its part) against a golden PNG: at most `allowed`
        pixels off by more than `tolerance`. With CORVANE_UPDATE_GOLDEN=1 the
        golden is written instead."""
        mine = self.part(box) if box else self
        if os.environ.get("CORVANE_UPDATE_GOLDEN") == "1":
            mine.save(path)
            return True
        golden = read_png(path)
        return 0 <= mine.differs(golden, tolerance) <= allowed

    def find(self, pick, box=None):
        """The bounding box (x0, y0, x1, y1) of the pixels for which pick(rgb)
        holds, inside the box; None when there is none."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)
        found = None
        for y in range(y0, y1):
            row = (y * self.width) * 3
            for x in range(x0, x1):
                i = row + x * 3
                if pick(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    if found is None:
                        found = [x, y, x + 1, y + 1]
                    else:
                        found[0], found[1] = min(found[0], x), min(found[1], y)
                        found[2], found[3] = max(found[2], x + 1), max(found[3], y + 1)
        return tuple(found) if found else None

    def save(self, path):
        rows = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit RGB or RGBA, non-interlaced PNG (as the goldens are) as a Picture."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise XError("%s: not a PNG" % path)
    pos, idat, head = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not head or head[2] != 8 or head[3] not in (2, 6) or head[6] != 0:
        raise XError("%s: only 8-bit RGB or RGBA, not interlaced" % path)
    width, height, channels = head[0], head[1], 3 if head[3] == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(width):
            out += line[x * channels:x * channels + 3]
    return Picture(width, height, out)


def xwd_picture(data):
    """The picture of an `xwd -root` dump (its header is 25 big-endian words;
    the pixels follow the colour map)."""
    h = struct.unpack(">25I", data[:100])
    size, width, height, order, bits, line = h[0], h[4], h[5], h[7], h[11], h[12]
    pixels = data[size + h[19] * 12:]
    step = bits // 8
    out = bytearray()
    if step == 4 and order == 0:
        # BGRX in memory, the common case: whole rows at a time by slices, so
        # that a shot takes a few milliseconds (a test can follow a video).
        rows = b"".join(pixels[y * line:y * line + width * 4] for y in range(height))
        out = bytearray(width * height * 3)
        out[0::3], out[1::3], out[2::3] = rows[2::4], rows[1::4], rows[0::4]
        return Picture(width, height, bytes(out))
    for y in range(height):
        cells = pixels[y * line:y * line + width * step]
        for x in range(width):
            v = int.from_bytes(cells[x * step:(x + 1) * step], "little" if order == 0 else "big")
            out += bytes(((v >> 16) & 255, (v >> 8) & 255, v & 255))
    return Picture(width, height, out)


# ---- sound -----------------------------------------------------------------------

def sound_config(folder, wav_path):
    """Writes an OpenAL Soft configuration that mixes to a wave file and
    returns the environment that points a program at it."""
    conf = os.path.join(folder, "alsoft.conf")
    with open(conf, "w") as out:
        out.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % wav_path)
    return {"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": "wave"}


def read_wave(path):
    """The samples of a wave file as floats in -1 to 1 (all channels
    interleaved), its rate and channel count. Read from the data chunk to the
    end of the file, so that a file whose writer had not yet put its sizes
    into the header (a program still running) reads too."""
    import array
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise XError("%s: not a wave file" % path)
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        kind, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if kind == b"fmt ":
            fmt = data[pos + 8:pos + 8 + size]
        elif kind == b"data":
            end = pos + 8 + size if 0 < size < 0xFFFFFFFF and pos + 8 + size <= len(data) else len(data)
            body = data[pos + 8:end]
            break
        pos += 8 + size + (size & 1)
    if fmt is None or body is None or len(fmt) < 16:
        raise XError("%s: no format or no data" % path)
    tag, channels, rate = struct.unpack("<HHI", fmt[:8])
    bits = struct.unpack("<H", fmt[14:16])[0]
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag == 3 and bits == 32:
        samples = array.array("f", body[:len(body) // 4 * 4])
        return [float(v) for v in samples], rate, channels
    if tag == 1 and bits == 16:
        samples = array.array("h", body[:len(body) // 2 * 2])
        return [v / 32768.0 for v in samples], rate, channels
    if tag == 1 and bits == 8:
        return [(b - 128) / 128.0 for b in body], rate, channels
    raise XError("%s: format %d with %d bits is not read" % (path, tag, bits))


def wave_levels(path, window=1.0):
    """The RMS level of each window (seconds) of a wave file, as fractions of
    full scale, all channels together; and the file's length in seconds."""
    samples, rate, channels = read_wave(path)
    per = max(1, int(rate * window) * channels)
    levels = []
    for i in range(0, len(samples), per):
        part = samples[i:i + per]
        if part:
            levels.append((sum(v * v for v in part) / len(part)) ** 0.5)
    return levels, len(samples) / float(rate * channels)


def sox_stats(path):
    """sox's `stats` of a wave file as a dict of name to text, or None without sox."""
    if not shutil.which("sox"):
        return None
    r = subprocess.run(["sox", path, "-n", "stats"], capture_output=True, text=True)
    out = {}
    for line in r.stderr.splitlines():
        parts = line.rsplit(None, 1)
        if len(parts) == 2:
            out[parts[0].strip()] = parts[1]
    return out


# ---- the session -----------------------------------------------------------------

class XSession:
    """A private X server (and window manager) with input and read-back."""

    def __init__(self, folder, size=(1024, 768), wm=False):
        self.folder = folder
        self.size = size
        self.wm = wm
        self.procs = []
        self.display_name = None
        self.d = None

    @classmethod
    def attach(cls, display_name):
        """A session on a server someone else runs (script/x-input's $DISPLAY):
        input and read-back only; closing it ends nothing."""
        x = cls(None)
        x.display_name = display_name
        x.d = _x11.XOpenDisplay(display_name.encode())
        if not x.d:
            raise XError("cannot open display %r" % display_name)
        return x

    # -- life
    def __enter__(self):
        self.open()
        return self

    def __exit__(self, *exc):
        self.close()

    def open(self):
        if not shutil.which("Xvfb"):
            raise XError("no Xvfb")
        r, w = os.pipe()
        # Xvfb -displayfd takes the first number whose abstract socket is free,
        # and abstract sockets are per network namespace; its file socket
        # /tmp/.X11-unix/XN is machine-wide, and the server unlinks whatever is
        # there before it binds, and again when it ends. So a server in a private
        # network (private_loopback) would take over, then remove, the file
        # socket of a server of the same number outside, which the tests in
        # other private networks reach only through that file: their programs
        # land on the wrong screen, then find none. Its own clients share its
        # namespace and reach it by the abstract socket, so there it leaves the
        # file socket alone.
        private = ["-nolisten", "unix"] if os.environ.get("KELVRA_PRIVATE_NET") else []
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % self.size, "-nolisten",
                                 "tcp"] + private, pass_fds=(w,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(r, "rb") as f:
            # The number is written with its line end once the server is ready.
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            raise XError("Xvfb did not start")
        self.display_name = ":" + number.decode().strip()
        self.d = _x11.XOpenDisplay(self.display_name.encode())
        if not self.d:
            raise XError("cannot open display %s" % self.display_name)
        if self.wm:
            self._start_openbox()
        return self

    def _start_openbox(self):
        if not shutil.which("openbox"):
            raise XError("no openbox")
        config = os.path.join(self.folder, "wm-config")
        os.makedirs(os.path.join(config, "openbox"), exist_ok=True)
        # Its configuration, cache and log stay in the kit's own folder.
        env = dict(os.environ, DISPLAY=self.display_name, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=config,
                   XDG_DATA_HOME=config, XDG_STATE_HOME=config, HOME=os.environ.get("HOME", self.folder))
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        # Ready once it names itself on the root window.
        for _ in range(100):
            r = subprocess.run(["xprop", "-display", self.display_name, "-root", "_NET_SUPPORTING_WM_CHECK"],
                               capture_output=True, text=True)
            if "window id" in r.stdout:
                return
            time.sleep(0.1)
        raise XError("openbox did not start")

    def env(self, extra=None):
        """The environment for a program on this server."""
        e = dict(os.environ, DISPLAY=self.display_name, SDL_VIDEODRIVER="x11")
        e.update(extra or {})
        return e

    def start(self, argv, cwd=None, env=None, stdout=None, stderr=None):
        """Starts a program on this server; it is ended with the session."""
        p = subprocess.Popen(argv, cwd=cwd, env=self.env(env), stdout=stdout, stderr=stderr)
        self.procs.append(p)
        return p

    def close(self):
        if self.d:
            _x11.XCloseDisplay(self.d)
            self.d = None
        for p in reversed(self.procs):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []

    # -- input
    def _sync(self, seconds=0.0):
        _x11.XSync(self.d, 0)
        if seconds:
            time.sleep(seconds)

    def move(self, x, y, settle=0.0):
        """The pointer to (x, y) of the screen at once (an absolute device)."""
        _xtst.XTestFakeMotionEvent(self.d, -1, int(x), int(y), 0)
        self._sync(settle)

    def move_along(self, points, step=3, pause=0.004):
        """The pointer along the points in small steps (step pixels, a pause
        after each), as a hand moves a mouse."""
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            n = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) / step))
            for i in range(1, n + 1):
                self.move(x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, pause)

    def pointer(self):
        """Where the server has the pointer (screen coordinates)."""
        root = _x11.XDefaultRootWindow(self.d)
        vals = [ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(),
                ctypes.c_uint()]
        _x11.XQueryPointer(self.d, root, *[ctypes.byref(v) for v in vals])
        return vals[2].value, vals[3].value

    def button(self, number, down, settle=0.05):
        _xtst.XTestFakeButtonEvent(self.d, number, 1 if down else 0, 0)
        self._sync(settle)

    def click(self, x=None, y=None, number=1, hold=0.1):
        if x is not None:
            self.move(x, y, 0.05)
        self.button(number, True, hold)
        self.button(number, False, 0.05)

    def _code(self, name):
        code = _x11.XKeysymToKeycode(self.d, _x11.XStringToKeysym(_KEY_NAMES.get(name, name).encode()))
        if not code:
            raise XError("no key %r" % name)
        return code

    def key(self, name, down):
        _xtst.XTestFakeKeyEvent(self.d, self._code(name), 1 if down else 0, 0)
        self._sync()

    def hold(self, name, seconds=0.12, settle=0.05):
        """The key held as a person holds it (80 to 250 ms is a press)."""
        self.key(name, True)
        time.sleep(seconds)
        self.key(name, False)
        time.sleep(settle)

    def tap(self, name, settle=0.05):
        """The key pressed and let go in one request: both reach the program
        inside one of its frames."""
        code = self._code(name)
        _xtst.XTestFakeKeyEvent(self.d, code, 1, 0)
        _xtst.XTestFakeKeyEvent(self.d, code, 0, 0)
        self._sync(settle)

    def type(self, text, seconds=0.08):
        shift = self._code("Shift_L")
        for ch in text:
            shifted = len(ch) == 1 and (ch.isupper() or ch in "@_:")
            if shifted:
                _xtst.XTestFakeKeyEvent(self.d, shift, 1, 0)
            self.hold(ch, seconds, 0.02)
            if shifted:
                _xtst.XTestFakeKeyEvent(self.d, shift, 0, 0)
                self._sync()

    # -- what is shown
    def shot(self):
        data = subprocess.run(["xwd", "-root", "-silent", "-display", self.display_name], capture_output=True,
                              check=True).stdout
        return xwd_picture(data)

    def windows(self):
        """The mapped windows with a name: (name, x, y, width, height) in screen
        coordinates, from xwininfo."""
        r = subprocess.run(["xwininfo", "-display", self.display_name, "-root", "-tree"], capture_output=True,
                           text=True)
        out = []
        for line in r.stdout.splitlines():
            line = line.strip()
            if not line.startswith("0x") or '"' not in line:
                continue
            name = line.split('"')[1]
            geometry = line.rsplit(None, 2)
            try:
                size, place = geometry[-2], geometry[-1]
                w, rest = size.split("x", 1)
                h = rest.split("+", 1)[0].split("-", 1)[0]
                px, py = place.lstrip("+").split("+")
                out.append((name, int(px), int(py), int(w), int(h)))
            except (ValueError, IndexError):
                continue
        return out

    def wait_window(self, name, seconds=60, size=None):
        """Waits for a mapped window of the name (and size); its entry."""
        end = time.time() + seconds
        while time.time() < end:
            for wnd in self.windows():
                if wnd[0] == name and wnd[3] > 1 and (size is None or tuple(wnd[3:5]) == tuple(size)):
                    return wnd
            time.sleep(0.2)
        raise XError("no window %r within %d s: %r" % (name, seconds, self.windows()))

    def wait_picture(self, test, seconds=30, every=0.25):
        """Shots until test(picture) holds; the last picture and whether it held."""
        end = time.time() + seconds
        while True:
            picture = self.shot()
            if test(picture):
                return picture, True
            if time.time() >= end:
                return picture, False
            time.sleep(every)
