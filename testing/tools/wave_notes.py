#!/usr/bin/env python3
"""Prints the notes a person hears in a recorded 16-bit PCM wave file (as
OpenAL Soft's wave back end writes it), one line each: "FREQ_HZ LENGTH_MS".

    wave_notes.py FILE

A note is a stretch of 10 ms windows louder than -30 dBFS whose pitch (from
the spacing of its rising zero crossings) stays within 3 %; silence and changes of pitch end it.
Notes shorter than 30 ms are left out. A file still being written (its
sizes not yet filled in) is read to its end. Exit 1 when the file is not
such a wave.
"""

import math
import struct
import sys


def samples(path):
    data = open(path, "rb").read()
    if len(data) < 12 or data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    at, rate, channels, bits = 12, 0, 0, 0
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if tag == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", data, body)
        elif tag == b"data":
            if bits != 16 or channels < 1:
                raise ValueError("not 16-bit PCM")
            end = len(data) if size == 0 or body + size > len(data) else body + size
            count = (end - body) // (2 * channels)
            frames = struct.unpack_from("<%dh" % (count * channels), data, body)
            return rate, frames[::channels]
        at = body + size + (size & 1)
    raise ValueError("no data chunk")


def notes(rate, mono):
    window = rate // 100
    out = []  # [freq, windows]
    for start in range(0, len(mono) - window + 1, window):
        chunk = mono[start:start + window]
        rms = math.sqrt(sum(v * v for v in chunk) / window) / 32768
        # Rising zero crossings, placed between their samples: their spacing
        # is the period.
        rising = [i + a / (a - b) for i, (a, b) in enumerate(zip(chunk, chunk[1:])) if a < 0 <= b]
        freq = (len(rising) - 1) * rate / (rising[-1] - rising[0]) if len(rising) >= 3 else 0
        if rms < 10 ** (-30 / 20) or freq == 0:
            out.append(None)
        elif out and out[-1] and abs(out[-1][0] - freq) <= 0.03 * out[-1][0]:
            last = out[-1]
            last[0] = (last[0] * last[1] + freq) / (last[1] + 1)
            last[1] += 1
        else:
            out.append([freq, 1])
    return [(round(f), n * 10) for f, n in (x for x in out if x) if n * 10 >= 30]


def main():
    try:
        rate, mono = samples(sys.argv[1])
    except (OSError, ValueError, struct.error, IndexError) as e:
        print("wave_notes: %s" % e, file=sys.stderr)
        return 1
    for freq, ms in notes(rate, mono):
        print(freq, ms)
    return 0


if __name__ == "__main__":
    sys.exit(main())
