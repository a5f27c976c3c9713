#!/usr/bin/env python3
"""Reads Google Benchmark's JSON output of our benchmark programs.

  BenchResults.py check LIST JSON...  every benchmark named in LIST (the
                                      program's --benchmark_list_tests) ran
                                      to its end without an error in one of
                                      the runs
  BenchResults.py table JSON...       one table of every figure, with its peer
                                      or floor from the same run where the
                                      benchmark has one; exits 1 when a
                                      benchmark reported an error

A benchmark's figure is its time per iteration, or the `ours_ms` counter of a
paired benchmark (testsupport/PairedTiming.h), whose peer is `peer_ms`. A
benchmark without counters of its own is compared with another of the same
program whose name marks it as a floor or peer ("Plain", "Peer", "Alone",
"Floor", "Bare", "Ignored", "Direct", "plain_"): the one sharing the longest
start of the name with it (at least four characters past "BM_"), as the
benchmarks' own comments pair them.
"""
import json
import os
import re
import sys

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if not text.strip():
        return []
    try:
        return json.loads(text).get("benchmarks", [])
    except json.JSONDecodeError:
        # A run that ended early leaves its file unfinished: its benchmarks count as not run.
        print(f"{path}: unfinished", file=sys.stderr)
        return []


def failures(runs):
    return [(r["name"], r.get("error_message", "")) for r in runs if r.get("error_occurred")]


def check(list_path, json_paths):
    with open(list_path, encoding="utf-8") as f:
        listed = [line.strip() for line in f if line.strip()]
    runs = [r for p in json_paths for r in load(p) if r.get("run_type", "iteration") == "iteration"]
    ran = {r["run_name"] if "run_name" in r else r["name"] for r in runs}
    ran |= {r["name"] for r in runs}
    status = 0
    if not listed:
        print("bench.smoke: the program lists no benchmark", file=sys.stderr)
        status = 1
    missing = [n for n in listed if n not in ran]
    for name in missing:
        print(f"bench.smoke: {name} did not run to its end", file=sys.stderr)
        status = 1
    for name, why in failures(runs):
        print(f"bench.smoke: {name} reported an error: {why}", file=sys.stderr)
        status = 1
    if status == 0:
        print(f"bench.smoke: all {len(listed)} benchmarks ran to their end without an error")
    return status


PEER_WORDS = ("Plain", "Peer", "Alone", "Floor", "Bare", "Ignored", "Direct", "plain_")


def figure_ms(r):
    if "ours_ms" in r:
        return r["ours_ms"]
    t = r["cpu_time"] if "cpu_time" in r else r.get("real_time", 0.0)
    if r.get("run_name", r["name"]).find("manual_time") >= 0 or "real_time" in r and "/real_time" in r["name"]:
        t = r.get("real_time", t)
    return t * UNIT_MS.get(r.get("time_unit", "ns"), 1e-6)


def is_peer(name):
    return any(w in name for w in PEER_WORDS)


def common(a, b):
    n = 0
    while n < min(len(a), len(b)) and a[n] == b[n]:
        n += 1
    return n


def peer_of(name, peers):
    """The floor or peer sharing the longest start of the name, or None."""
    floor = (3 if name.startswith("BM_") else 0) + 4
    best, best_len = None, floor - 1
    for other in peers:
        n = common(name, other.get("run_name", other["name"]))
        if n > best_len:
            best, best_len = other, n
    return best


def table(paths):
    rows, status = [], 0
    for path in paths:
        program = re.sub(r"(\.[0-9]+)?\.json$", "", path.rsplit("/", 1)[-1])
        runs = load(path)
        # Medians when the run had repetitions; single runs otherwise.
        chosen = [r for r in runs if r.get("aggregate_name") == "median"] or [
            r for r in runs if r.get("run_type", "iteration") == "iteration"]
        peers = [r for r in chosen if not r.get("error_occurred") and is_peer(r.get("run_name", r["name"]))]
        for r in chosen:
            name = r.get("run_name", r["name"])
            if r.get("error_occurred"):
                rows.append((program, name, "ERROR", r.get("error_message", ""), ""))
                status = 1
                continue
            ours = figure_ms(r)
            peer, ratio = "", ""
            if "peer_ms" in r:
                peer = f"{r['peer_ms']:.4g} ms"
                ratio = f"{r['ratio']:.3g}" if r.get("ratio") else ""
            elif not is_peer(name):
                other = peer_of(name, peers)
                if other is not None:
                    p = figure_ms(other)
                    peer = f"{p:.4g} ms ({other.get('run_name', other['name'])})"
                    ratio = f"{ours / p:.3g}" if p > 0 else ""
            elif "ratio" in r:
                ratio = f"{r['ratio']:.3g}"
            rows.append((program, name, f"{ours:.4g} ms", peer, ratio))
    head = ("program", "benchmark", "figure", "peer or floor", "ratio")
    widths = [max(len(str(x[i])) for x in rows + [head]) for i in range(5)]
    for row in [head] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    bad = [r for r in rows if r[2] == "ERROR"]
    if bad:
        print(f"\nscript/bench: {len(bad)} benchmarks reported an error:", file=sys.stderr)
        for r in bad:
            print(f"  {r[0]}: {r[1]}: {r[3]}", file=sys.stderr)
    return status


def main(argv):
    if len(argv) >= 4 and argv[1] == "check":
        return check(argv[2], argv[3:])
    if len(argv) >= 3 and argv[1] == "table":
        return table(argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
