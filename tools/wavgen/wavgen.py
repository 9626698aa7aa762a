#!/usr/bin/env python3
"""Synthesises the game's four sound effects as 22050 Hz mono 16-bit PCM WAV files.

    wavgen.py --out DIR

psix.wav     a puff: a hiss with a falling squeak (a mushroom goes, the intro's first effect)
uu.wav       a hooting "oo-oo" (the menu's cue, some mushrooms)
bil.wav      a bell (a cleared level, the end of the intro)
collide.wav  a short wooden knock (the ball bounces)
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 22050


def envelope(t, attack, length):
    if t < attack:
        return t / attack
    return max(0.0, 1.0 - (t - attack) / (length - attack)) ** 2


def psix():
    rnd = random.Random(1)
    n = int(RATE * 0.45)
    out, low = [], 0.0
    phase = 0.0
    for i in range(n):
        t = i / RATE
        low += 0.35 * (rnd.uniform(-1, 1) - low)  # softened noise: a breathy hiss
        phase += 2 * math.pi * (1800 - 2600 * t) / RATE
        squeak = math.sin(phase) * (0.5 if t < 0.3 else 0.0)
        out.append((0.7 * low + 0.3 * squeak) * envelope(t, 0.01, 0.45))
    return out


def uu():
    n = int(RATE * 0.8)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        # Two hoots, the second a little lower, with a slow vibrato.
        f = (330 if t < 0.38 else 294) * (1 + 0.015 * math.sin(2 * math.pi * 5.5 * t))
        phase += 2 * math.pi * f / RATE
        tone = math.sin(phase) + 0.35 * math.sin(2 * phase) + 0.12 * math.sin(3 * phase)
        local = t if t < 0.38 else t - 0.4
        gate = 0.0 if 0.36 < t < 0.4 else envelope(max(0.0, local), 0.04, 0.4)
        out.append(0.55 * tone * gate)
    return out


def bil():
    n = int(RATE * 1.0)
    partials = [(880, 1.0, 3.0), (1760 * 1.003, 0.5, 4.5), (2640 * 0.997, 0.3, 6.0), (3950, 0.15, 9.0)]
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(a * math.exp(-d * t) * math.sin(2 * math.pi * f * t) for f, a, d in partials)
        out.append(0.45 * v * min(1.0, t / 0.003))
    return out


def collide():
    rnd = random.Random(4)
    n = int(RATE * 0.12)
    out = []
    for i in range(n):
        t = i / RATE
        body = math.sin(2 * math.pi * (420 - 900 * t) * t) * math.exp(-40 * t)
        click = rnd.uniform(-1, 1) * math.exp(-300 * t)
        out.append(0.8 * body + 0.4 * click)
    return out


SOUNDS = {"psix.wav": psix, "uu.wav": uu, "bil.wav": bil, "collide.wav": collide}


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = 0.8 / peak  # every effect peaks at 80 % of full scale
    frames = b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, sound in SOUNDS.items():
        write(os.path.join(args.out, name), sound())


if __name__ == "__main__":
    main()
