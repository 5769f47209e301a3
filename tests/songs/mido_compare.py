#!/usr/bin/python3
"""Compares what `sorvane inspect --json` reports for a MIDI file with what
python3-mido reads from the same file: format, division, every track's name
and note events (times in quarters), and the tempo map.

usage: mido_compare.py OURS.json FILE.mid [OURS.json FILE.mid ...]
For each pair prints "RESULT <status> <FILE.mid>" after its differences:
0 = agree, 1 = differ, 3 = mido cannot read the file. Exits with the
largest status (one process for many files: mido is slow to import).
"""
import json
import sys

import mido


def mido_view(path):
    mid = mido.MidiFile(path)
    div = mid.ticks_per_beat
    tracks, tempo = [], []
    for track in mid.tracks:
        ticks, name, notes = 0, "", []
        for msg in track:
            ticks += msg.time
            if msg.type == "track_name":
                name += msg.name
            elif msg.type in ("note_on", "note_off"):
                on = msg.type == "note_on" and msg.velocity > 0
                notes.append({"on": on, "note": msg.note, "time": ticks / div})
            elif msg.type == "set_tempo" and msg.tempo > 0:
                tempo.append({"position": ticks / div, "bpm": 60000000 / msg.tempo})
        tracks.append({"name": name, "noteEvents": notes})
    return {"format": mid.type, "division": div, "tracks": tracks, "tempoMap": tempo}


def close(a, b):
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b))


def compare(ours, theirs):
    diffs = []
    for key in ("format", "division"):
        if ours[key] != theirs[key]:
            diffs.append(f"{key}: ours {ours[key]}, mido {theirs[key]}")
    if len(ours["tracks"]) != len(theirs["tracks"]):
        diffs.append(f"tracks: ours {len(ours['tracks'])}, mido {len(theirs['tracks'])}")
    for i, (a, b) in enumerate(zip(ours["tracks"], theirs["tracks"])):
        if a["name"] != b["name"]:
            diffs.append(f"track {i} name: ours {a['name']!r}, mido {b['name']!r}")
        na, nb = a["noteEvents"], b["noteEvents"]
        if len(na) != len(nb):
            diffs.append(f"track {i}: ours {len(na)} note events, mido {len(nb)}")
        for j, (x, y) in enumerate(zip(na, nb)):
            if x["on"] != y["on"] or x["note"] != y["note"] or not close(x["time"], y["time"]):
                diffs.append(f"track {i} note event {j}: ours {x}, mido {y}")
                break
    ta, tb = ours["tempoMap"], theirs["tempoMap"]
    if len(ta) != len(tb) or any(not close(x["position"], y["position"]) or not close(x["bpm"], y["bpm"])
                                 for x, y in zip(ta, tb)):
        diffs.append(f"tempo map: ours {ta}, mido {tb}")
    return diffs


def compare_pair(ours_path, midi_path):
    with open(ours_path, encoding="utf-8") as f:
        ours = json.load(f)
    try:
        theirs = mido_view(midi_path)
    except Exception as e:  # mido refuses the file: nothing to compare
        print(f"mido cannot read it: {e}")
        return 3
    if not ours.get("ok"):
        print("ours refused a file mido reads: " + "; ".join(ours.get("messages", [])))
        return 1
    diffs = compare(ours, theirs)
    for d in diffs:
        print(d)
    return 1 if diffs else 0


def main():
    args = sys.argv[1:]
    worst = 0
    for ours_path, midi_path in zip(args[0::2], args[1::2]):
        status = compare_pair(ours_path, midi_path)
        print(f"RESULT {status} {midi_path}")
        worst = max(worst, status)
    return worst


if __name__ == "__main__":
    sys.exit(main())
