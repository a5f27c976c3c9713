#!/usr/bin/env bash
# Lays the sample data folder twice, as two builds do, and checks that the
# sample map keeps its time: the map's scene cache is keyed on it.
set -eu
cmake="$1" script="$2" data="$3"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
"$cmake" -DFROM="$data" -DTO="$dir/data" -P "$script"
first="$(stat -c %Y.%y "$dir/data/maps/training.map")"
sleep 1.1
"$cmake" -DFROM="$data" -DTO="$dir/data" -P "$script"
second="$(stat -c %Y.%y "$dir/data/maps/training.map")"
[ "$first" = "$second" ] || { echo "sample_data_times: the map's time changed: $first -> $second" >&2; exit 1; }
cmp -s "$data/maps/training.map" "$dir/data/maps/training.map" || { echo "sample_data_times: the map differs" >&2; exit 1; }
echo "sample_data_times: ok ($first)"
