#!/usr/bin/env python3
"""Builds the default song library from the compact song sources in library/.

    make_songs.py SOURCE_DIR OUT_DIR            MIDI files, exercises, folder names
    make_songs.py --mp3 SOURCE_DIR OUT_DIR SORVANE RESOURCE_DIR WORK_DIR
                                                mp3 accompaniments (optional step)

A source file (*.song) holds "key = value" lines; a value may continue on the
following indented lines. Keys:

  title, composer, level      shown in the catalog and on the instrument
  folder                      catalog folder (its display name comes from
                              folders.txt in SOURCE_DIR)
  file                        output base name, e.g. "1-Ode to Joy"
  kind                        xml | csv (melody written in the text exercise) |
                              csvmidi (text exercise naming the MIDI file)
  tempo, meter, countdown     quarters per minute, quarters per bar, count-down
  tonality                    "C", "Bb", ... or "root,d0,...,d6" (exercise tonality)
  tempochange                 POSITION:BPM ... (quarters from the start)
  instruments                 NAME:STYLE ... accompaniment tracks; styles:
                              block, arp, pad, bass, drums, double (the tune
                              an octave up)
  chorddefs                   NAME:NOTE,NOTE,...:TRIGGER ... (xml chords element)
  xml                         further XML elements, copied as they stand
  mp3                         yes: render an mp3 accompaniment
  melody                      notes; see parse_melody()
  lyrics                      one syllable per sounding note, "_" for none,
                              "/" ends a lyric line
  harmony                     chord symbols per full bar, "|" between bars

Only the Python standard library is used.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

DIVISION = 480
NOTE_BASE = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
DEFAULT_SCALE = [0, 2, 4, 5, 7, 9, 11]
PITCH_CLASSES = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6,
                 "Gb": 6, "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}
# Instruments of the default library used by the songs: SFZ file and GM program.
INSTRUMENTS = {
    "Piano": ("piano.sfz", 0), "Flute": ("flute.sfz", 73), "Strings": ("strings.sfz", 48),
    "Guitar": ("guitar.sfz", 24), "Organ": ("organ.sfz", 19), "Harp": ("harp.sfz", 46),
    "Bass": ("bass.sfz", 32), "Drumset": ("drums.sfz", 0),
}
DRUMSET_INDEX_1_BASED = 11  # position of "Drumset" in the default instrument list
KICK, SNARE, HAT, STICK = 36, 38, 42, 37


class SongError(Exception):
    pass


# ---------------------------------------------------------------- source files

def read_source(path):
    fields, key = {}, None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line[0] in " \t":
                if key is None:
                    raise SongError(f"{path}:{number}: continuation line without a key")
                fields[key] += " " + line.strip()
                continue
            if "=" not in line:
                raise SongError(f"{path}:{number}: expected 'key = value'")
            key, value = (s.strip() for s in line.split("=", 1))
            fields[key] = value
    for required in ("title", "file", "folder", "kind", "melody"):
        if required not in fields:
            raise SongError(f"{path}: '{required}' is missing")
    return fields


class Note:
    def __init__(self, pitch, start, duration):
        self.pitch = pitch          # MIDI note; None for a rest; "*NAME" for a chord trigger
        self.start = start
        self.duration = duration
        self.phrase = False
        self.unscored = False
        self.marker = None          # text-exercise lyric line starting here (None = unchanged)
        self.syllable = ""


def parse_melody(text, chorddefs, where):
    """Tokens: NOTE[:DUR] with NOTE = letter, optional '#'/'b', optional octave
    (sticky, starts at 4); 'r' a rest; '*NAME' the trigger note of a chord. DUR in
    quarters, sticky (starts at 1). '|' bar line; '[' a phrase starts at the next
    note; '!' before a note: unscored; '@TEXT' ('~' for spaces) starts a lyric line
    of the text exercise, '@' alone ends it."""
    notes, bars = [], [0.0]
    octave, duration, time = 4, 1.0, 0.0
    phrase, marker = False, None
    for token in text.split():
        if token == "|":
            bars.append(time)
            continue
        if token == "[":
            phrase = True
            continue
        if token.startswith("@"):
            marker = token[1:].replace("~", " ")
            continue
        unscored = token.startswith("!")
        token = token.lstrip("!")
        name, _, dur = token.partition(":")
        if dur:
            try:
                duration = float(dur)
            except ValueError:
                raise SongError(f"{where}: bad duration in '{token}'")
        if name == "r":
            pitch = None
        elif name.startswith("*"):
            if name[1:] not in chorddefs:
                raise SongError(f"{where}: unknown chord '{name[1:]}'")
            pitch = chorddefs[name[1:]]["trigger"]
        else:
            m = re.fullmatch(r"([a-g])([#b]?)(\d?)", name)
            if not m:
                raise SongError(f"{where}: bad note '{token}'")
            if m.group(3):
                octave = int(m.group(3))
            pitch = 12 * (octave + 1) + NOTE_BASE[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]
        note = Note(pitch, time, duration)
        note.unscored, note.phrase, note.marker = unscored, phrase, marker
        phrase, marker = False, None
        notes.append(note)
        time += duration
    bars.append(time)
    return notes, sorted(set(bars))


def check_bars(bars, meter, where):
    lengths = [b - a for a, b in zip(bars, bars[1:])]
    for i, length in enumerate(lengths):
        if abs(length - meter) > 1e-6 and not (i == 0 and length < meter):
            raise SongError(f"{where}: bar {i + 1} lasts {length} quarters, not {meter}")
    return lengths[0] if lengths and lengths[0] < meter else 0.0


def attach_lyrics(notes, text, where):
    """Returns the lyric lines as (first note index, last note index)."""
    sounding = [n for n in notes if n.pitch is not None]
    syllables = text.split()
    lines, first, count = [], 0, 0
    for s in syllables:
        if s == "/":
            lines.append((first, count - 1))
            first = count
            continue
        if count >= len(sounding):
            raise SongError(f"{where}: more syllables than notes")
        sounding[count].syllable = "" if s == "_" else s
        count += 1
    if count != len(sounding):
        raise SongError(f"{where}: {count} syllables for {len(sounding)} notes")
    if first < count:
        lines.append((first, count - 1))
    return [(sounding[a], sounding[b]) for a, b in lines]


# ---------------------------------------------------------------- harmony

CHORD_SHAPES = {"": [0, 4, 7], "m": [0, 3, 7], "7": [0, 4, 7, 10], "m7": [0, 3, 7, 10],
                "dim": [0, 3, 6], "maj7": [0, 4, 7, 11]}


def parse_chord(symbol, where):
    m = re.fullmatch(r"([A-G][#b]?)(.*)", symbol)
    if not m or m.group(1) not in PITCH_CLASSES or m.group(2) not in CHORD_SHAPES:
        raise SongError(f"{where}: bad chord '{symbol}'")
    return PITCH_CLASSES[m.group(1)], CHORD_SHAPES[m.group(2)]


def parse_harmony(text, start, meter, where):
    """Chord spans (start, duration, root pc, shape) from bars of symbols."""
    spans, time, previous = [], start, None
    for bar in text.split("|"):
        symbols = bar.split()
        if not symbols:
            continue
        part = meter / len(symbols)
        for s in symbols:
            if s == "%":
                chord = previous
            elif s == "-":
                chord = None
            else:
                chord = parse_chord(s, where)
            if chord:
                spans.append((time, part, chord[0], chord[1]))
            previous = chord
            time += part
    return spans


def in_range(pc, low):
    """The note of pitch class pc at or above `low` (within one octave)."""
    return low + (pc - low) % 12


def accompaniment(style, spans, meter, melody):
    """Notes (start, duration, pitch, velocity) of one accompaniment track."""
    out = []
    if style == "double":
        return [(n.start, n.duration, n.pitch + 12, 70) for n in melody if isinstance(n.pitch, int)
                and n.pitch < 100 and n.pitch > 40]
    if style == "drums":
        end = max(s + d for s, d, _, _ in spans) if spans else 0
        beat, t = 0, spans[0][0] if spans else 0
        while t < end - 1e-6:
            first = beat % meter == 0
            out.append((t, 0.25, KICK if first or (meter == 4 and beat % meter == 2) else
                        (SNARE if meter == 4 else HAT), 90 if first else 70))
            out.append((t, 0.25, HAT, 50))
            if meter == 4:
                out.append((t + 0.5, 0.25, HAT, 40))
            beat += 1
            t += 1
        return out
    for start, duration, pc, shape in spans:
        if style == "pad":
            root = in_range(pc, 53)
            out += [(start, duration, root + i, 55) for i in shape[:3]]
        elif style == "bass":
            root = in_range(pc, 36)
            out.append((start, min(duration, 2), root, 75))
            if duration >= 4:
                out.append((start + 2, 2, root + 7, 65))
        elif style == "block":
            root = in_range(pc, 48)
            beats = int(round(duration))
            for b in range(beats):
                bass_beat = b == 0 if meter == 3 else b % 2 == 0
                if bass_beat:
                    out.append((start + b, 1, in_range(pc, 36), 70))
                else:
                    out += [(start + b, 1, root + i, 55) for i in shape[:3]]
        elif style == "arp":
            root = in_range(pc, 48)
            cycle = [root, root + shape[2], root + 12 + shape[1], root + shape[2]]
            steps = int(round(duration * 2))
            out += [(start + k * 0.5, 0.5, cycle[k % 4], 60) for k in range(steps)]
        else:
            raise SongError(f"unknown accompaniment style '{style}'")
    return out


# ---------------------------------------------------------------- MIDI writing

def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def ticks(quarters):
    return int(round(quarters * DIVISION))


def track_chunk(events):
    """events: (tick, order, bytes); order 0 note-off, 1 meta, 2 note-on, 3 lyric."""
    data, now = bytearray(), 0
    for tick, _, _, payload in sorted(events, key=lambda e: (e[0], e[1], e[2])):
        data += varlen(tick - now) + payload
        now = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + len(data).to_bytes(4, "big") + bytes(data)


def meta(kind, payload):
    return bytes([0xFF, kind]) + varlen(len(payload)) + payload


def tempo_meta(bpm):
    return meta(0x51, int(round(60000000 / bpm)).to_bytes(3, "big"))


def note_events(notes, channel, seq):
    events = []
    for start, duration, pitch, velocity in notes:
        events.append((ticks(start), 2, next(seq), bytes([0x90 | channel, pitch, velocity])))
        events.append((ticks(start + duration), 0, next(seq), bytes([0x80 | channel, pitch, 0])))
    return events


def write_midi(path, song, melody, tracks, tempo_changes):
    seq = iter(range(1 << 30))
    eye = [(0, 1, next(seq), meta(3, b"eye")),
           (0, 1, next(seq), meta(0x58, bytes([song["meter"], 2, 24, 8]))),
           (0, 1, next(seq), tempo_meta(song["tempo"]))]
    eye += [(ticks(p), 1, next(seq), tempo_meta(b)) for p, b in tempo_changes]
    for n in melody:
        if n.pitch is None:
            continue
        eye += note_events([(n.start, n.duration, n.pitch, 90)], 0, seq)
        if n.syllable:
            eye.append((ticks(n.start), 3, next(seq), meta(5, n.syllable.encode("utf-8"))))
    chunks = [track_chunk(eye)]
    for i, (name, notes) in enumerate(tracks):
        channel = 9 if name == "Drumset" else i + 1
        program = INSTRUMENTS.get(name, ("", 0))[1]
        events = [(0, 1, next(seq), meta(3, name.encode())),
                  (0, 1, next(seq), bytes([0xC0 | channel, program]))]
        chunks.append(track_chunk(events + note_events(notes, channel, seq)))
    header = b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") + \
        len(chunks).to_bytes(2, "big") + DIVISION.to_bytes(2, "big")
    with open(path, "wb") as f:
        f.write(header + b"".join(chunks))


# ---------------------------------------------------------------- key layout

def tonality_layout(tonality, pitches):
    """Root and key offsets that place the melody's notes on the keyboard: the
    same layout the program builds for an exercise with this tonality."""
    low, high = min(pitches), max(pitches)
    offsets, degrees = [], DEFAULT_SCALE
    if len(tonality) <= 2:
        root = PITCH_CLASSES.get(tonality, 0) + (low // 12) * 12
        if root > low:
            root -= 12
        if low - root not in DEFAULT_SCALE:
            offsets.append(low - root)
    else:
        values = [int(v) for v in tonality.split(",")]
        root, degrees = values[0], values[1:8]
        if root > low:
            root = root - ((root - low - 1) // 12) * 12 - 12
    diatonic, step = [], 0
    while True:
        c = 0 if step == 0 else (step // 7) * 12 + degrees[step % 7]
        if root + c > high and len(diatonic) >= 7:
            break
        if root + c >= low:
            diatonic.append(c)
            if root + c <= high:
                offsets.append(c)
        step += 1
    return root, offsets


def key_index(pitch, root, offsets):
    found = None
    for p, o in enumerate(offsets):
        if root + o == pitch:
            found = p + 1
    if found is None:
        for p, o in enumerate(offsets):
            if root + o + 1 == pitch:
                found = -(p + 1)
    if found is None:
        raise SongError(f"note {pitch} fits no key of the layout")
    return found


# ---------------------------------------------------------------- exercises

def xml_escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def metronome_notes(meter):
    return [f"{DRUMSET_INDEX_1_BASED},{STICK if b == 1 else HAT},0.25,{90 if b == 1 else 60},{b}"
            for b in range(1, meter + 1)]


def lyric_line_text(melody, first, last):
    words, text = [n.syllable for n in melody if first.start <= n.start <= last.start and n.syllable], ""
    for w in words:
        text += w[:-1] if w.endswith("-") else w + " "
    return text.strip()


def write_xml(path, song, base, lines, melody):
    e = [f"  <midiFile>{xml_escape(base)}.mid</midiFile>"]
    if song.get("mp3") == "yes":
        e += [f"  <mp3File>{xml_escape(base)}.mp3</mp3File>", "  <mp3OffsetMS>0</mp3OffsetMS>"]
    e += [f"  <level>{song['level']}</level>",
          f"  <title>{xml_escape(song['title'])}</title>",
          f"  <composer>{xml_escape(song.get('composer', 'Traditional'))}</composer>",
          f"  <tempo>{song['tempo']:g}</tempo>",
          f"  <countDown>{song['countdown']}</countDown>",
          f"  <tonality>{xml_escape(song['tonality'])}</tonality>"]
    if song.get("xml"):
        e.append("  " + song["xml"])
    if song["chorddefs"]:
        e.append("  <chords>")
        for name, c in song["chorddefs"].items():
            notes = "".join(f"<note>{n}</note>" for n in c["notes"])
            e.append(f"    <chord><name>{xml_escape(name)}</name><triggerNote>{c['trigger']}</triggerNote>"
                     f"{notes}</chord>")
        e.append("  </chords>")
    loop = "".join(f"<note>{n}</note>" for n in metronome_notes(song["meter"]))
    e.append(f"  <metronome><length>{song['meter']}</length><loop>{loop}</loop></metronome>")
    if lines:
        e.append("  <lyrics>")
        for first, last in lines:
            e.append(f"    <line><pos>{first.start:g}-{last.start + last.duration:g}</pos>"
                     f"<text>{xml_escape(lyric_line_text(melody, first, last))}</text></line>")
        e.append("  </lyrics>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("<song>\n" + "\n".join(e) + "\n</song>\n")


def text_header(song, files):
    parts = [str(song["level"]), song["title"], song.get("composer", "Traditional")] + files
    for p in parts:
        if ";" in p or "}" in p:
            raise SongError(f"'{p}' cannot hold ';' or '}}' in a text exercise")
    return "{" + ";".join(parts) + "}\n"


def text_common(song, root, offsets):
    out = f"{song['countdown']}\n"
    out += ",".join(str(v) for v in [root] + offsets) + ":\n"
    out += f"{song['tempo']:g} 0 {song['meter']}\n"
    out += "".join(n + "\n" for n in metronome_notes(song["meter"])) + "-1\n"
    return out


def write_text_melody(path, song, melody, root, offsets):
    out = text_header(song, []) + text_common(song, root, offsets)
    previous = None
    for n in melody:
        if n.marker is not None:
            out += f"-4,{n.marker}\n" if n.marker else "-4\n"
        if n.phrase:
            out += "-2\n"
        if n.unscored:
            out += "-3\n"
        if n.pitch is None:
            key = 1000
        else:
            key = key_index(n.pitch, root, offsets)
            if key == previous:
                key = 0
        out += f"1,{key},{n.duration:g}\n"
        previous = key if n.pitch is not None else previous
    out += "-1\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(out)


def write_text_midi(path, song, base, melody, lines, root, offsets):
    files = [base + ".mid"] + ([base + ".mp3"] if song.get("mp3") == "yes" else [])
    out = text_header(song, files) + text_common(song, root, offsets)
    out += "0 lyric lines: start-end text\n"
    for first, last in lines:
        out += f"{first.start:g}-{last.start + last.duration:g} {lyric_line_text(melody, first, last)}\n"
    out += "-1\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(out)


# ---------------------------------------------------------------- one song

def build_song(src, out_dir, folders):
    s = read_source(src)
    where = os.path.basename(src)
    song = {
        "title": s["title"], "composer": s.get("composer", "Traditional"), "level": int(s.get("level", 1)),
        "tempo": float(s.get("tempo", 100)), "meter": int(s.get("meter", 4)),
        "countdown": int(s.get("countdown", s.get("meter", 4))), "tonality": s.get("tonality", "C"),
        "xml": s.get("xml", ""), "mp3": s.get("mp3", "no"), "chorddefs": {},
    }
    for item in s.get("chorddefs", "").split():
        name, notes, trigger = item.split(":")
        song["chorddefs"][name] = {"notes": [int(n) for n in notes.split(",")], "trigger": int(trigger)}
    melody, bars = parse_melody(s["melody"], song["chorddefs"], where)
    pickup = check_bars(bars, song["meter"], where)
    lines = attach_lyrics(melody, s["lyrics"], where) if "lyrics" in s else []
    spans = parse_harmony(s.get("harmony", ""), pickup, song["meter"], where)
    tracks = []
    for item in s.get("instruments", "").split():
        name, style = item.split(":")
        if name not in INSTRUMENTS:
            raise SongError(f"{where}: '{name}' is not an instrument of the default library")
        tracks.append((name, accompaniment(style, spans, song["meter"], melody)))
    tempo_changes = [(float(p), float(b)) for p, b in
                     (item.split(":") for item in s.get("tempochange", "").split())]

    folder = os.path.join(out_dir, s["folder"])
    os.makedirs(folder, exist_ok=True)
    if s["folder"] in folders:
        with open(os.path.join(folder, "folderName.txt"), "w", encoding="utf-8") as f:
            f.write(f"<name>{xml_escape(folders[s['folder']])}</name>\n")
    base = s["file"]
    triggers = {c["trigger"] for c in song["chorddefs"].values()}
    pitches = [n.pitch for n in melody if n.pitch is not None and n.pitch not in triggers]
    root, offsets = tonality_layout(song["tonality"], pitches)
    kind = s["kind"]
    if kind == "csv":
        write_text_melody(os.path.join(folder, base + ".csv"), song, melody, root, offsets)
        return None
    midi_name = re.sub(r"[^a-z0-9]+", "_", base.split("-", 1)[-1].lower()).strip("_")
    write_midi(os.path.join(folder, midi_name + ".mid"), song, melody, tracks, tempo_changes)
    if kind == "xml":
        write_xml(os.path.join(folder, base + ".xml"), song, midi_name, lines, melody)
    elif kind == "csvmidi":
        write_text_midi(os.path.join(folder, base + ".csv"), song, midi_name, melody, lines, root, offsets)
    else:
        raise SongError(f"{where}: unknown kind '{kind}'")
    if song["mp3"] == "yes":
        return {"folder": folder, "name": midi_name, "song": song, "tracks": tracks,
                "tempo_changes": tempo_changes}
    return None


def read_folders(source_dir):
    names, path = {}, os.path.join(source_dir, "folders.txt")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if "=" in line and not line.startswith("#"):
                    k, v = (p.strip() for p in line.split("=", 1))
                    names[k] = v
    return names


def sources(source_dir):
    lib = os.path.join(source_dir, "library")
    return sorted(os.path.join(lib, f) for f in os.listdir(lib) if f.endswith(".song"))


# ---------------------------------------------------------------- mp3 step

def render_mp3(plan, sorvane, resource_dir, work):
    """Renders each accompaniment track through `sorvane render` with its own
    instrument, mixes them with sox and encodes the mix with lame."""
    song, wavs = plan["song"], []
    for i, (name, notes) in enumerate(plan["tracks"]):
        sfz = os.path.join(resource_dir, "Instruments", INSTRUMENTS[name][0])
        if not os.path.exists(sfz):
            return f"instrument {sfz} is not built"
        mid = os.path.join(work, f"{plan['name']}_{i}.mid")
        write_midi(mid, song, [], [(name, notes)], plan["tempo_changes"])
        wav = os.path.join(work, f"{plan['name']}_{i}.wav")
        r = subprocess.run([sorvane, "render", "--instrument", sfz, "--midi", mid, "--out", wav],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return f"sorvane render failed: {r.stderr.strip() or r.stdout.strip()}"
        wavs.append(wav)
    mix = os.path.join(work, plan["name"] + "_mix.wav")
    cmd = ["sox", "-m"] + wavs + [mix] if len(wavs) > 1 else ["sox"] + wavs + [mix]
    r = subprocess.run(cmd + ["norm", "-3"], capture_output=True, text=True)
    if r.returncode != 0:
        return f"sox failed: {r.stderr.strip()}"
    target = os.path.join(plan["folder"], plan["name"] + ".mp3")
    r = subprocess.run(["lame", "--quiet", "-b", "128", mix, target], capture_output=True, text=True)
    if r.returncode != 0:
        return f"lame failed: {r.stderr.strip()}"
    return None


def main(argv):
    mp3 = argv[1:2] == ["--mp3"]
    args = argv[2:] if mp3 else argv[1:]
    if len(args) != (5 if mp3 else 2):
        print(__doc__, file=sys.stderr)
        return 2
    source_dir, out_dir = args[0], args[1]
    folders = read_folders(source_dir)
    plans = []
    try:
        for src in sources(source_dir):
            plan = build_song(src, out_dir, folders)
            if plan:
                plans.append(plan)
    except SongError as e:
        print(f"make_songs: {e}", file=sys.stderr)
        return 1
    if not mp3:
        return 0
    sorvane, resource_dir, work = args[2], args[3], args[4]
    missing = [t for t in ("sox", "lame") if not shutil.which(t)]
    if missing or not os.access(sorvane, os.X_OK):
        print(f"make_songs: mp3 accompaniments skipped ({', '.join(missing) or sorvane} not available)")
        return 0
    os.makedirs(work, exist_ok=True)
    for plan in plans:
        problem = render_mp3(plan, sorvane, resource_dir, work)
        if problem:
            print(f"make_songs: mp3 for {plan['name']} skipped: {problem}")
        else:
            print(f"make_songs: rendered {plan['name']}.mp3")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
