#!/usr/bin/env python3
"""Recomputes a project file's content hash and a source file's fingerprint independently of the
program: FNV-1a 64-bit steps with the program's offset basis, over the UTF-32LE text of the file
without its contentHash attribute, and over the size, head and tail bytes of the source.

usage: project_hash_check.py PROJECT [SOURCE]
prints: stored-hash computed-hash [fingerprint]
"""
import re
import struct
import sys

BASIS = 0x14650FB0739D0383
PRIME = 0x100000001B3
MASK = (1 << 64) - 1


def absorb(h, data):
    for b in data:
        h = ((h ^ b) * PRIME) & MASK
    return h


def content_hash(path):
    text = open(path, "rb").read().decode("utf-8")
    match = re.search(r'(\r\n *| )contentHash="([0-9a-f]*)"', text)
    stored = match.group(2)
    rest = text[: match.start()] + text[match.end():]
    return stored, "%016x" % absorb(BASIS, rest.encode("utf-32-le"))


def fingerprint(path):
    data = open(path, "rb").read()
    size = len(data)
    h = absorb(BASIS, struct.pack("<q", size))
    h = absorb(h, data[: min(size, 65536)])
    if size > 65536:
        h = absorb(h, data[size - 65536:])
    return "%016x:%d" % (h, size)


if __name__ == "__main__":
    stored, computed = content_hash(sys.argv[1])
    out = [stored, computed]
    if len(sys.argv) > 2:
        out.append(fingerprint(sys.argv[2]))
    print(" ".join(out))
