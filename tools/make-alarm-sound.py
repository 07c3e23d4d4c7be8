#!/usr/bin/env python3
"""Writes the built-in alarm sound: three rising two-tone calls, 8 kHz, 16 bit, mono.

Run again only to change the sound; the result is assets/sounds/alarm.wav.
"""
import math
import struct
import sys
import wave

RATE = 8000


def tone(freq, seconds, volume=0.6):
    n = int(RATE * seconds)
    fade = int(RATE * 0.01)
    out = []
    for i in range(n):
        envelope = min(1.0, i / fade, (n - i) / fade)
        # A square-ish wave carries through a busy station better than a pure sine.
        s = math.sin(2 * math.pi * freq * i / RATE)
        s = math.copysign(abs(s) ** 0.4, s)
        out.append(int(32767 * volume * envelope * s))
    return out


def main(path):
    samples = []
    for _ in range(3):
        samples += tone(880, 0.25) + tone(1175, 0.25) + [0] * int(RATE * 0.1)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/sounds/alarm.wav")
