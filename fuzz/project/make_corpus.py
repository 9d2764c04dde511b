#!/usr/bin/env python3
"""Writes the fuzz seed corpus: small projects and templates in the file
format, each prefixed by the byte that picks the loader (0 project, 1 template)."""
import struct, sys, zlib, os

def png(w, h, sub=False, pieces=1):
    """sub and pieces: rows filtered with "sub" and the stream cut into many
    IDAT chunks, as our own writer makes them."""
    def row(y):
        px = [bytes((x * 40 % 256, y * 60 % 256, 90, 255)) for x in range(w)]
        if sub:
            px = [bytes((a - b) % 256 for a, b in zip(p, q)) for p, q in zip(px, [bytes(4)] + px[:-1])]
        return (b'\1' if sub else b'\0') + b''.join(px)
    raw = b''.join(row(y) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    z = zlib.compress(raw)
    step = -(-len(z) // pieces)
    idat = b''.join(chunk(b'IDAT', z[i:i + step]) for i in range(0, len(z), step))
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + idat + chunk(b'IEND', b'')

def s(text):
    b = text.encode('utf-16le') + b'\0\0'
    return struct.pack('<I', len(b)) + b

def layer(name, owner='', depth=0, kind=1, image=True, contour=None, spans=None):
    out = struct.pack('<H', 0) + s(name) + struct.pack('<H', 1) + s(owner)
    out += struct.pack('<Hi', 2, depth) + struct.pack('<HH', 3, kind) + struct.pack('<H4f', 4, 0.5, 1, 2, 3) + struct.pack('<Hi', 6, 1)
    if image:
        block = png(3, 2)
        block += b'\0' * max(0, 1000 - len(block))
        out += struct.pack('<HI', 16, len(block)) + block
    if contour is not None:
        out += struct.pack('<Hii', 18, len(contour), 9)
        for a in contour:
            out += struct.pack('<i4f4i', *a)
    if spans:
        out += struct.pack('<HI', 20, len(spans)) + b''.join(struct.pack('<3i', *sp) for sp in spans)
    return out

header = b'VEMO1.11' + struct.pack('<fffi', 6, 9, 32, 0)
contour = [(0, 1, 1, 1, 1, -1, 1, -1, 2), (1, 5, 1, 6, 1, 0, 2, 3, -1), (3, 4, 4, 5, 4, 1, -1, -1, 1), (2, 5, 5, 5, 5, 1, -1, -1, 0)]
# A seed of some size, so that mutations reach long contours, big span
# arrays, larger images and names at the length limit from the start.
def chain(n):
    out = []
    for i in range(n):
        branch = i + n if i % 50 == 7 else -1
        out.append((i, float(i), 1, float(i), 2, i - 1, i + 1 if i + 1 < n else -1, branch, i - 3 if i % 11 == 5 else -1))
    for i in range(n):
        if i % 50 == 7:
            out.append((i + n, 0, 0, 0, 0, i, -1, -1, -1))
    # pre-order: an anchor, its branch, then its next
    order, byid = [], {a[0]: a for a in out}
    for a in out[:n]:
        order.append(a)
        if a[7] != -1:
            order.append(byid[a[7]])
    return order

def big_layer():
    out = layer('L' * 127, image=False, contour=chain(3000), spans=[(x, x * 2, -x) for x in range(1000)])
    block = png(160, 120)
    return out + struct.pack('<HI', 17, len(block)) + block

ours = png(40, 30, sub=True, pieces=6)
ours += b'\0' * max(0, 1000 - len(ours))
seeds = {
    'large.bin': b'\0' + header + layer('G' * 127) + layer('g', 'G' * 127, image=False) + big_layer(),
    'empty.bin': b'\0' + header,
    'layers.bin': b'\0' + header + layer('A') + layer('a1', 'A', 3, 0x12, True, contour, [(1, 2, 3), (4, 5, -6)]) + layer('B', image=False),
    'pieces.bin': b'\0' + header + layer('P', image=False) + struct.pack('<HI', 16, len(ours)) + ours,
    'template.bin': b'\1' + b'VEMT1.00' + layer('T') + layer('t', 'T', kind=0x14, image=False, contour=[]),
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    open(os.path.join(sys.argv[1], name), 'wb').write(data)
