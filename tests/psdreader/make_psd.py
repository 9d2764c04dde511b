#!/usr/bin/env python3
"""Writes small PSD and PSB files with what ImageMagick does not write:
zlib channel data with and without prediction, Unicode layer names, groups,
adjustment layers, layer masks, a caption, 16-bit layers in an Lr16 block,
indexed colour and the large-document variant.

Usage: make_psd.py OUTDIR   (writes the files listed in FIXTURES)
"""
import os
import struct
import sys
import zlib

RAW, RLE, ZIP, ZIP_PREDICTED = 0, 1, 2, 3
GRAY, INDEXED, RGB, CMYK = 1, 2, 3, 4


def packbits(row):
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        j = i
        while j + 1 < n and row[j + 1] == row[i] and j - i < 127:
            j += 1
        if j > i:  # run of row[i], j - i + 1 long
            out += struct.pack('>bB', -(j - i), row[i])
            i = j + 1
            continue
        j = i + 1  # literal until a run of three starts
        while j < n and j - i < 128 and not (j + 2 < n and row[j] == row[j + 1] == row[j + 2]):
            j += 1
        out += struct.pack('>B', j - i - 1) + bytes(row[i:j])
        i = j
    return bytes(out)


def predict(row, depth):
    if depth == 8:
        return bytes([row[0]] + [(row[x] - row[x - 1]) & 0xFF for x in range(1, len(row))])
    values = struct.unpack('>%dH' % (len(row) // 2), row)
    deltas = [values[0]] + [(values[x] - values[x - 1]) & 0xFFFF for x in range(1, len(values))]
    return struct.pack('>%dH' % len(deltas), *deltas)


def rows_of(plane, width, height, depth):
    step = width * depth // 8
    return [plane[y * step:(y + 1) * step] for y in range(height)]


def encode_plane(plane, width, height, depth, compression, psb):
    """Channel data of one layer channel, compression field first."""
    head = struct.pack('>H', compression)
    if width == 0 or height == 0:
        return head
    rows = rows_of(plane, width, height, depth)
    if compression == RAW:
        return head + plane
    if compression == RLE:
        packed = [packbits(r) for r in rows]
        fmt = '>I' if psb else '>H'
        return head + b''.join(struct.pack(fmt, len(p)) for p in packed) + b''.join(packed)
    if compression == ZIP_PREDICTED:
        rows = [predict(r, depth) for r in rows]
    return head + zlib.compress(b''.join(rows))


def pattern(width, height, depth, seed):
    """A deterministic plane with edges and gradients."""
    if depth == 8:
        return bytes(((x * 7 + y * 13 + seed * 41 + (x * y) // 5) & 0xFF)
                     for y in range(height) for x in range(width))
    return b''.join(struct.pack('>H', (x * 1031 + y * 517 + seed * 9001 + x * y * 37) & 0xFFFF)
                    for y in range(height) for x in range(width))


def alpha_pattern(width, height, depth):
    """Opaque centre, transparent border, a ramp between."""
    vals = []
    for y in range(height):
        for x in range(width):
            d = min(x, y, width - 1 - x, height - 1 - y)
            vals.append(min(255, d * 64))
    if depth == 8:
        return bytes(vals)
    return b''.join(struct.pack('>H', v * 257) for v in vals)


def pascal(name, pad):
    data = name.encode('latin-1', 'replace')[:255]
    raw = bytes([len(data)]) + data
    while len(raw) % pad:
        raw += b'\0'
    return raw


def block(key, data, psb=False):
    wide = psb and key in (b'LMsk', b'Lr16', b'Lr32', b'Layr', b'Mt16', b'Mt32', b'Mtrn',
                           b'Alph', b'FMsk', b'lnk2', b'FEid', b'FXid', b'PxSD')
    if len(data) % 2:
        data += b'\0'
    return b'8BIM' + key + struct.pack('>Q' if wide else '>I', len(data)) + data


def luni(name):
    units = name.encode('utf-16-be')
    return block(b'luni', struct.pack('>I', len(units) // 2) + units)


class Layer:
    def __init__(self, name, left, top, width, height, unicode_name=None, channels=None,
                 compression=RLE, mask=None, blocks=b''):
        self.name, self.unicode_name = name, unicode_name
        self.left, self.top, self.width, self.height = left, top, width, height
        self.channels = channels or {}  # id -> plane bytes
        self.compression = compression
        self.mask = mask  # dict left, top, width, height, default, disabled, plane
        self.blocks = blocks


def layer_info(layers, depth, psb, merged_alpha):
    records, data = b'', b''
    length_fmt = '>Q' if psb else '>I'
    for layer in layers:
        chans = []
        for cid, plane in layer.channels.items():
            w, h = layer.width, layer.height
            if cid == -2:
                w, h = layer.mask['width'], layer.mask['height']
            chans.append((cid, encode_plane(plane, w, h, depth, layer.compression, psb)))
        rec = struct.pack('>iiiiH', layer.top, layer.left, layer.top + layer.height,
                          layer.left + layer.width, len(chans))
        for cid, enc in chans:
            rec += struct.pack('>h', cid) + struct.pack(length_fmt, len(enc))
        rec += b'8BIMnorm' + struct.pack('>BBBB', 255, 0, 0, 0)
        if layer.mask:
            m = layer.mask
            mask = struct.pack('>iiiiBB', m['top'], m['left'], m['top'] + m['height'],
                               m['left'] + m['width'], m['default'], 2 if m.get('disabled') else 0)
            mask += b'\0\0'
        else:
            mask = b''
        extra = struct.pack('>I', len(mask)) + mask + struct.pack('>I', 0) + pascal(layer.name, 4)
        if layer.unicode_name is not None:
            extra += luni(layer.unicode_name)
        extra += layer.blocks
        rec += struct.pack('>I', len(extra)) + extra
        records += rec
        data += b''.join(enc for _, enc in chans)
    count = -len(layers) if merged_alpha else len(layers)
    body = struct.pack('>h', count) + records + data
    if len(body) % 2:
        body += b'\0'
    return body


def merged_data(planes, width, height, depth, compression, psb):
    out = struct.pack('>H', compression)
    if compression == RAW:
        return out + b''.join(planes)
    if compression == RLE:
        packed = [[packbits(r) for r in rows_of(p, width, height, depth)] for p in planes]
        fmt = '>I' if psb else '>H'
        out += b''.join(struct.pack(fmt, len(r)) for rows in packed for r in rows)
        return out + b''.join(r for rows in packed for r in rows)
    rows = [r for p in planes for r in rows_of(p, width, height, depth)]
    if compression == ZIP_PREDICTED:
        rows = [predict(r, depth) for r in rows]
    return out + zlib.compress(b''.join(rows))


def write_psd(path, width, height, depth, mode, merged, layers, caption=None, psb=False,
              merged_compression=RLE, merged_alpha=False, lr16=False, palette=None):
    out = b'8BPS' + struct.pack('>H', 2 if psb else 1) + b'\0' * 6
    out += struct.pack('>HIIHH', len(merged), height, width, depth, mode)
    cmd = palette or b''
    out += struct.pack('>I', len(cmd)) + cmd
    res = b''
    if caption is not None:
        text = pascal(caption, 1)
        res += b'8BIM' + struct.pack('>H', 1008) + b'\0\0' + struct.pack('>I', len(text)) + text
        if len(text) % 2:
            res += b'\0'
    res += b'8BIM' + struct.pack('>H', 1005) + b'\0\0' + struct.pack('>I', 16) + b'\0' * 16
    out += struct.pack('>I', len(res)) + res
    length_fmt = '>Q' if psb else '>I'
    info = layer_info(layers, depth, psb, merged_alpha) if layers else b''
    if lr16:
        section = struct.pack(length_fmt, 0) + struct.pack('>I', 0) + block(b'Lr16', info, psb)
    else:
        section = struct.pack(length_fmt, len(info)) + info + struct.pack('>I', 0)
    out += struct.pack(length_fmt, len(section)) + section
    out += merged_data(merged, width, height, depth, merged_compression, psb)
    with open(path, 'wb') as f:
        f.write(out)


def rgb_layer(name, left, top, w, h, depth, seed, compression, **kw):
    chans = {c: pattern(w, h, depth, seed + c) for c in range(3)}
    chans[-1] = alpha_pattern(w, h, depth)
    return Layer(name, left, top, w, h, channels=chans, compression=compression, **kw)


def merged_planes(count, w, h, depth, seed=0):
    return [pattern(w, h, depth, seed + c) for c in range(count)]


def matted_planes(count, w, h, depth, seed=0):
    """Colour planes blended onto white by an alpha plane, then the alpha:
    how a document with transparency stores its merged image."""
    top = 255 if depth == 8 else 65535
    fmt = '>%d%s' % (w * h, 'B' if depth == 8 else 'H')
    alpha = struct.unpack(fmt, alpha_pattern(w, h, depth))
    planes = []
    for c in range(count):
        color = struct.unpack(fmt, pattern(w, h, depth, seed + c))
        planes.append(struct.pack(fmt, *[(v * a + top * (top - a) + top // 2) // top
                                         for v, a in zip(color, alpha)]))
    return planes + [struct.pack(fmt, *alpha)]


def section_divider(kind):
    return block(b'lsct', struct.pack('>I', kind))


FIXTURES = {}


def fixture(fn):
    FIXTURES[fn.__name__ + ('.psb' if fn.__name__.endswith('_psb') else '.psd')] = fn
    return fn


@fixture
def zip8(path):
    layers = [
        rgb_layer('zip plain', 3, 2, 21, 13, 8, 1, ZIP),
        rgb_layer('zip predicted', -4, 5, 17, 11, 8, 2, ZIP_PREDICTED),
        rgb_layer('rle', 10, -3, 9, 7, 8, 3, RLE),
        rgb_layer('raw', 30, 20, 8, 6, 8, 4, RAW),
    ]
    write_psd(path, 34, 24, 8, RGB, merged_planes(3, 34, 24, 8), layers)


@fixture
def merged_zip(path):
    layers = [rgb_layer('only', 1, 1, 6, 5, 8, 16, RLE)]
    write_psd(path, 20, 12, 8, RGB, matted_planes(3, 20, 12, 8), layers, merged_compression=ZIP,
              merged_alpha=True)


@fixture
def merged_zip_predicted(path):
    layers = [rgb_layer('only', 1, 1, 6, 5, 16, 17, RLE)]
    write_psd(path, 20, 12, 16, RGB, merged_planes(3, 20, 12, 16), layers,
              merged_compression=ZIP_PREDICTED)


@fixture
def zip16(path):
    layers = [
        rgb_layer('deep predicted', -2, -1, 19, 12, 16, 5, ZIP_PREDICTED),
        rgb_layer('deep plain', 6, 4, 10, 9, 16, 6, ZIP),
        rgb_layer('deep rle', 1, 1, 13, 5, 16, 7, RLE),
    ]
    write_psd(path, 24, 16, 16, RGB, matted_planes(3, 24, 16, 16), layers,
              merged_compression=RAW, merged_alpha=True, lr16=True)


@fixture
def groups(path):
    inner = rgb_layer('inside', 2, 3, 12, 8, 8, 8, RLE)
    adjustment = Layer('invert', 0, 0, 20, 14, blocks=block(b'nvrt', b''))
    layers = [
        Layer('</Layer group>', 0, 0, 0, 0, channels={}, blocks=section_divider(3)),
        inner,
        adjustment,
        Layer('Group 1', 0, 0, 0, 0, unicode_name='组 1', blocks=section_divider(1)),
        rgb_layer('ascii fallback', 5, 6, 7, 5, 8, 9, RLE, unicode_name='图层 Ünïcode 𝄞'),
    ]
    write_psd(path, 20, 14, 8, RGB, merged_planes(3, 20, 14, 8), layers, caption='Caption text')


@fixture
def masks(path):
    w, h = 16, 12
    # The mask covers the right half and more; default colour 0 hides the rest.
    mask_plane = bytes((x * 20) & 0xFF for y in range(10) for x in range(12))
    masked = rgb_layer('masked', 4, 2, w, h, 8, 10, RLE,
                       mask=dict(left=12, top=4, width=12, height=10, default=0))
    masked.channels[-2] = mask_plane
    disabled = rgb_layer('mask off', 0, 0, 10, 8, 8, 11, ZIP,
                         mask=dict(left=0, top=0, width=4, height=4, default=0, disabled=True))
    disabled.channels[-2] = bytes(16)
    write_psd(path, 26, 18, 8, RGB, merged_planes(3, 26, 18, 8), [masked, disabled])


@fixture
def large_psb(path):
    layers = [
        rgb_layer('big rle', -3, 2, 15, 9, 8, 12, RLE),
        rgb_layer('big zip', 4, 4, 9, 9, 8, 13, ZIP_PREDICTED),
    ]
    write_psd(path, 18, 14, 8, RGB, merged_planes(3, 18, 14, 8), layers, psb=True)


@fixture
def indexed(path):
    palette = bytes(range(256)) + bytes(255 - i for i in range(256)) + bytes((i * 3) & 0xFF for i in range(256))
    layer = Layer('indexed layer', 1, 1, 10, 6, channels={0: pattern(10, 6, 8, 14), -1: alpha_pattern(10, 6, 8)})
    write_psd(path, 12, 8, 8, INDEXED, merged_planes(1, 12, 8, 8), [layer], palette=palette)


@fixture
def cmyk16(path):
    chans = {c: pattern(11, 7, 16, 15 + c) for c in range(4)}
    chans[-1] = alpha_pattern(11, 7, 16)
    layer = Layer('cmyk deep', -1, 2, 11, 7, channels=chans, compression=ZIP_PREDICTED)
    write_psd(path, 12, 10, 16, CMYK, merged_planes(4, 12, 10, 16), [layer], lr16=True)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, fn in FIXTURES.items():
        fn(os.path.join(out, name))


if __name__ == '__main__':
    main()
