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

A benchmark's figure is its time per iteration (its manual or real time
where it asks for one), or the `ours_ms` counter of a paired benchmark
(testsupport/PairedTiming.h), whose peer is `peer_ms`. The peer or floor of
any other benchmark is the one cmake/BenchPeers.txt names for it.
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


def family(name):
    return name.split("/", 1)[0]


def arguments(name):
    """The run's arguments: its name past the family, without Google Benchmark's own marks."""
    parts = name.split("/")[1:]
    return "/".join(p for p in parts if not re.match(r"^(iterations|min_time|repeats|threads):|^(manual|real)_time$", p))


def read_peers(path):
    peers = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 3 and not line.startswith("#"):
                    peers[(words[0], words[1])] = words[2]
    return peers


def figure_ms(r):
    if "ours_ms" in r:
        return r["ours_ms"]
    name = r.get("run_name", r["name"])
    manual = "/manual_time" in name or "/real_time" in name
    t = r.get("real_time", 0.0) if manual else r.get("cpu_time", r.get("real_time", 0.0))
    return t * UNIT_MS.get(r.get("time_unit", "ns"), 1e-6)


def plain(name):
    """The name without Google Benchmark's own marks: family and arguments."""
    args = arguments(name)
    return family(name) + ("/" + args if args else "")


def peer_run(name, peer_family, runs):
    """The peer named whole (family/arguments), else the peer family's run of
    the same arguments, else its only run."""
    if "/" in peer_family:
        whole = [r for r in runs if plain(r.get("run_name", r["name"])) == peer_family]
        return whole[0] if whole else None
    candidates = [r for r in runs if family(r.get("run_name", r["name"])) == peer_family]
    for r in candidates:
        if arguments(r.get("run_name", r["name"])) == arguments(name):
            return r
    return candidates[0] if len(candidates) == 1 else None


def table(paths):
    peers = read_peers(os.path.join(os.path.dirname(os.path.abspath(__file__)), "BenchPeers.txt"))
    rows, status = [], 0
    for path in paths:
        program = re.sub(r"(\.[0-9]+)?\.json$", "", path.rsplit("/", 1)[-1])
        runs = load(path)
        # Medians when the run had repetitions; single runs otherwise.
        chosen = [r for r in runs if r.get("aggregate_name") == "median"] or [
            r for r in runs if r.get("run_type", "iteration") == "iteration"]
        rows.append((program, path, chosen))
    # A program's runs may come from several processes (bench/processes.txt).
    by_program = {}
    for program, _, chosen in rows:
        by_program.setdefault(program, []).extend(chosen)
    out = []
    for program, chosen in by_program.items():
        good = [r for r in chosen if not r.get("error_occurred")]
        for r in chosen:
            name = r.get("run_name", r["name"])
            if r.get("error_occurred"):
                out.append((program, name, "ERROR", r.get("error_message", ""), ""))
                status = 1
                continue
            ours = figure_ms(r)
            peer, ratio = "", ""
            if "peer_ms" in r:
                peer = f"{r['peer_ms']:.4g} ms"
                ratio = f"{r['ratio']:.3g}" if r.get("ratio") else ""
            elif (program, plain(name)) in peers or (program, family(name)) in peers:
                other = peer_run(name, peers.get((program, plain(name))) or peers[(program, family(name))], good)
                if other is not None:
                    p = figure_ms(other)
                    peer = f"{p:.4g} ms ({other.get('run_name', other['name'])})"
                    ratio = f"{ours / p:.3g}" if p > 0 else ""
            out.append((program, name, f"{ours:.4g} ms", peer, ratio))
    head = ("program", "benchmark", "figure", "peer or floor", "ratio")
    widths = [max(len(str(x[i])) for x in out + [head]) for i in range(5)]
    for row in [head] + out:
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    bad = [r for r in out if r[2] == "ERROR"]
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
