#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_png: small PNGs of the kinds our reader
takes (grey, RGB, RGBA; every filter type; one or many IDAT chunks; pHYs
and sRGB) and a few it leaves to Qt."""
import os, struct, sys, zlib

def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

def png(w, h, colour, filters, pieces=1, extra=b'', depth=8):
    n = {0: 1, 2: 3, 6: 4, 4: 2}[colour]
    rows = []
    for y in range(h):
        rows.append(bytes([filters[y % len(filters)]]) + bytes((x * 37 + y * 11 + c * 50) % 256 for x in range(w) for c in range(n)))
    z = zlib.compress(b''.join(rows))
    step = max(1, -(-len(z) // pieces))
    idat = b''.join(chunk(b'IDAT', z[i:i + step]) for i in range(0, len(z), step))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, colour, 0, 0, 0)) + extra
            + idat + chunk(b'IEND', b''))

phys = chunk(b'pHYs', struct.pack('>IIB', 11811, 11811, 1))
seeds = {
    'grey.png': png(7, 5, 0, [0, 1, 2, 3, 4]),
    'rgb.png': png(9, 6, 2, [1], pieces=4, extra=phys + chunk(b'sRGB', b'\0')),
    'rgba.png': png(5, 11, 6, [4, 3, 2, 1, 0], pieces=3),
    'wide.png': png(300, 2, 2, [1, 2]),
    'trns.png': png(4, 4, 2, [0], extra=chunk(b'tRNS', b'\0\0\0\0\0\0')),
    'grey-alpha.png': png(4, 4, 4, [2]),
}
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
