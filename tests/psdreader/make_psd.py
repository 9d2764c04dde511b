#!/usr/bin/env python3
"""Writes small PSD and PSB files with what ImageMagick does not write:
zlib channel data with and without prediction, Unicode layer names, groups,
adjustment layers, layer masks, a caption, 16-bit layers in an Lr16 block,
indexed colour and the large-document variant; fill and shape layers,
32-bit float, 1-bit bitmap, Lab, multichannel and duotone documents, and a
file with one layer whose data is too short.

Usage: make_psd.py OUTDIR   (writes the files listed in FIXTURES)
"""
import os
import struct
import sys
import zlib

RAW, RLE, ZIP, ZIP_PREDICTED = 0, 1, 2, 3
BITMAP, GRAY, INDEXED, RGB, CMYK, MULTICHANNEL, DUOTONE, LAB = 0, 1, 2, 3, 4, 7, 8, 9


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
    if depth == 32:
        # Byte planes of the row's floats, high bytes first, then deltas
        # running through the whole row.
        w = len(row) // 4
        planes = bytes(row[4 * x + b] for b in range(4) for x in range(w))
        return bytes([planes[0]] + [(planes[x] - planes[x - 1]) & 0xFF for x in range(1, len(planes))])
    if depth == 8:
        return bytes([row[0]] + [(row[x] - row[x - 1]) & 0xFF for x in range(1, len(row))])
    values = struct.unpack('>%dH' % (len(row) // 2), row)
    deltas = [values[0]] + [(values[x] - values[x - 1]) & 0xFFFF for x in range(1, len(values))]
    return struct.pack('>%dH' % len(deltas), *deltas)


def rows_of(plane, width, height, depth):
    step = (width + 7) // 8 if depth == 1 else width * depth // 8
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
    if depth == 32:  # linear light, a little out of range at both ends
        return b''.join(struct.pack('>f', ((x * 7 + y * 13 + seed * 41) % 300) / 280.0 - 0.03)
                        for y in range(height) for x in range(width))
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
    if depth == 32:
        return b''.join(struct.pack('>f', v / 255.0) for v in vals)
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
                 compression=RLE, mask=None, blocks=b'', opacity=255, hidden=False):
        self.name, self.unicode_name = name, unicode_name
        self.left, self.top, self.width, self.height = left, top, width, height
        self.channels = channels or {}  # id -> plane bytes
        self.compression = compression
        self.mask = mask  # dict left, top, width, height, default, disabled, plane
        self.blocks = blocks
        self.encode_depth = None  # samples written at another depth than the file's
        self.opacity, self.hidden = opacity, hidden
        self.rect = None  # (top, left, bottom, right) as stored, when not from the size


def layer_info(layers, depth, psb, merged_alpha):
    records, data = b'', b''
    length_fmt = '>Q' if psb else '>I'
    for layer in layers:
        chans = []
        for cid, plane in layer.channels.items():
            w, h = layer.width, layer.height
            real = layer.mask.get('real') if layer.mask else None
            if cid == -3 or (cid == -2 and real and -3 not in layer.channels):
                # The pixel mask beside a vector mask has the real rectangle
                # (in -2 from writers that leave -3 out).
                w, h = real['width'], real['height']
            elif cid == -2:  # the first mask rectangle
                w, h = layer.mask['width'], layer.mask['height']
            enc = getattr(layer, 'encoded', {}).get(cid)  # bytes written as given
            chans.append((cid, enc if enc is not None else
                          encode_plane(plane, w, h, layer.encode_depth or depth, layer.compression, psb)))
        top, left, bottom, right = layer.rect or (layer.top, layer.left, layer.top + layer.height,
                                                  layer.left + layer.width)
        rec = struct.pack('>iiiiH', top, left, bottom, right, len(chans))
        for cid, enc in chans:
            rec += struct.pack('>h', cid) + struct.pack(length_fmt, len(enc))
        rec += b'8BIMnorm' + struct.pack('>BBBB', layer.opacity, 0, 2 if layer.hidden else 0, 0)
        if layer.mask:
            m = layer.mask
            params = m.get('parameters')  # (density, feather) of the user mask
            flags = (2 if m.get('disabled') else 0) | (0x10 if params else 0)
            mask = struct.pack('>iiiiBB', m['top'], m['left'], m['top'] + m['height'],
                               m['left'] + m['width'], m['default'], flags)
            if 'real' in m:  # the pixel mask beside a vector mask, before the parameters
                r = m['real']
                mask += struct.pack('>BBiiii', r.get('flags', 0), r['default'], r['top'], r['left'],
                                    r['top'] + r['height'], r['left'] + r['width'])
            if params:
                mask += struct.pack('>BBd', 3, params[0], params[1])
            if 'real' not in m and not params:
                mask += b'\0\0'
            while len(mask) % 4:
                mask += b'\0'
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
              merged_compression=RLE, merged_alpha=False, lr16=False, palette=None, mode_data=None,
              section_blocks=b'', resources=b'', cut_merged=None):
    """section_blocks follow the layer info (e.g. Mt16); resources are more
    image resources (8BIM records); cut_merged keeps only that many bytes of
    the merged image data."""
    out = b'8BPS' + struct.pack('>H', 2 if psb else 1) + b'\0' * 6
    out += struct.pack('>HIIHH', len(merged), height, width, depth, mode)
    cmd = palette or mode_data or b''
    out += struct.pack('>I', len(cmd)) + cmd
    res = b''
    if caption is not None:
        text = pascal(caption, 1)
        res += b'8BIM' + struct.pack('>H', 1008) + b'\0\0' + struct.pack('>I', len(text)) + text
        if len(text) % 2:
            res += b'\0'
    res += b'8BIM' + struct.pack('>H', 1005) + b'\0\0' + struct.pack('>I', 16) + b'\0' * 16
    res += resources
    out += struct.pack('>I', len(res)) + res
    length_fmt = '>Q' if psb else '>I'
    info = layer_info(layers, depth, psb, merged_alpha) if layers else b''
    if lr16:
        key = b'Lr32' if depth == 32 else b'Lr16'
        section = struct.pack(length_fmt, 0) + struct.pack('>I', 0) + block(key, info, psb)
    else:
        section = struct.pack(length_fmt, len(info)) + info + struct.pack('>I', 0)
    section += section_blocks
    out += struct.pack(length_fmt, len(section)) + section
    data = merged_data(merged, width, height, depth, merged_compression, psb)
    out += data if cut_merged is None else data[:cut_merged]
    with open(path, 'wb') as f:
        f.write(out)


def resource(rid, data):
    out = b'8BIM' + struct.pack('>H', rid) + b'\0\0' + struct.pack('>I', len(data)) + data
    return out + (b'\0' if len(data) % 2 else b'')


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


def unicode_string(text):
    units = text.encode('utf-16-be')
    return struct.pack('>I', len(units) // 2) + units


def descriptor(cls, items):
    """An action descriptor: items are (key, type, value bytes)."""
    out = unicode_string('') + struct.pack('>I', 0) + cls + struct.pack('>I', len(items))
    for key, kind, value in items:
        out += struct.pack('>I', 0) + key + kind + value
    return out


def rgb_color(r, g, b):
    return descriptor(b'RGBC', [(b'Rd  ', b'doub', struct.pack('>d', r)),
                                (b'Grn ', b'doub', struct.pack('>d', g)),
                                (b'Bl  ', b'doub', struct.pack('>d', b))])


def solid_color(r, g, b):
    return block(b'SoCo', struct.pack('>I', 16) + descriptor(b'null', [(b'Clr ', b'Objc', rgb_color(r, g, b))]))


def vector_paths(subpaths, width, height, flags=0, key=b'vmsk', initial=0):
    """A vmsk block of subpaths, each (operation, points): operation -1 joins
    the subpath before, 0 exclude, 1 union, 2 subtract, 3 intersect. points
    are anchors (x, y in pixels), or (before, anchor, after) triples of them
    for curves. initial is the initial fill rule record's value."""
    def fixed(v, size):
        return struct.pack('>i', int(round(v / size * (1 << 24))))
    rec = struct.pack('>H', 6) + b'\0' * 24  # path fill rule
    rec += struct.pack('>HH', 8, initial) + b'\0' * 22  # initial fill rule
    for op, points in subpaths:
        rec += struct.pack('>HHhH', 0, len(points), op, 1) + b'\0' * 18  # closed subpath
        for p in points:
            knot = p if isinstance(p[0], tuple) else (p, p, p)
            rec += struct.pack('>H', 1) + b''.join(fixed(y, height) + fixed(x, width) for x, y in knot)
    return block(key, struct.pack('>II', 3, flags) + rec)


def vector_mask(points, width, height, flags=0, key=b'vmsk'):
    """One closed path, its operation field left 0 as older writers do."""
    return vector_paths([(0, points)], width, height, flags, key)


def filled_layer(name, left, top, w, h, rgb, alpha, blocks):
    chans = {c: bytes([rgb[c]]) * (w * h) for c in range(3)}
    chans[-1] = alpha
    return Layer(name, left, top, w, h, channels=chans, compression=RLE, blocks=blocks)


@fixture
def fill_layers(path):
    w, h = 24, 16
    solid = filled_layer('solid fill', 0, 0, w, h, (200, 40, 90), bytes([255]) * (w * h),
                         solid_color(200, 40, 90))
    ramp = Layer('gradient fill', 0, 0, w, h, compression=ZIP_PREDICTED,
                 channels={0: bytes(x * 10 for y in range(h) for x in range(w)),
                           1: bytes(y * 15 for y in range(h) for x in range(w)),
                           2: bytes([77]) * (w * h), -1: bytes([255]) * (w * h)},
                 blocks=block(b'GdFl', struct.pack('>I', 16) + descriptor(b'null', [])))
    # A shape: its stored pixels are already cut to its outline, so the
    # outline (a triangle here, unlike the pixels) must not cut them again.
    sw, sh = 10, 6
    shape = filled_layer('shape', 7, 5, sw, sh, (10, 120, 250), bytes([255]) * (sw * sh),
                         solid_color(10, 120, 250) + vector_mask([(7, 5), (17, 5), (7, 11)], w, h))
    layers = [solid, ramp, shape, Layer('invert', 0, 0, w, h, blocks=block(b'nvrt', b''))]
    write_psd(path, w, h, 8, RGB, merged_planes(3, w, h, 8), layers)


# Pixel layers whose vector masks hide part of them: a triangle, a circle of
# four Bézier arcs, the triangle inverted, and one switched off.
VECTOR_TRIANGLE = [(4.5, 2.0), (16.0, 3.5), (8.0, 13.0)]


def circle(cx, cy, r):
    k = 0.5522847498 * r
    return [((cx - k, cy - r), (cx, cy - r), (cx + k, cy - r)), ((cx + r, cy - k), (cx + r, cy), (cx + r, cy + k)),
            ((cx + k, cy + r), (cx, cy + r), (cx - k, cy + r)), ((cx - r, cy + k), (cx - r, cy), (cx - r, cy - k))]


@fixture
def vector_masks(path):
    w, h = 20, 16

    def opaque(name, blocks):
        return Layer(name, 2, 1, 16, 14, compression=RLE, blocks=blocks,
                     channels={0: bytes([200]) * 224, 1: bytes([100]) * 224, 2: bytes([50]) * 224, -1: bytes([255]) * 224})
    layers = [
        opaque('triangle', vector_mask(VECTOR_TRIANGLE, w, h)),
        opaque('circle', vector_mask(circle(10.0, 8.0, 5.0), w, h, key=b'vsms')),
        opaque('inverted', vector_mask(VECTOR_TRIANGLE, w, h, flags=1)),
        opaque('switched off', vector_mask(VECTOR_TRIANGLE, w, h, flags=4)),
    ]
    write_psd(path, w, h, 8, RGB, merged_planes(3, w, h, 8), layers)


@fixture
def vector_and_pixel_masks(path):
    """Both masks on a layer: the first mask rectangle is the vector mask's,
    the pixel mask has the second ("real") one; its data in channel -3 or,
    from some writers, -2."""
    w, h = 20, 16
    layers = []
    for name, channel in (('real in -3', -3), ('real in -2', -2)):
        layer = rgb_layer(name, 2, 2, 12, 10, 8, 5, RLE,
                          blocks=vector_mask([(0, 0), (20, 0), (20, 16), (0, 16)], w, h),
                          mask=dict(left=0, top=0, width=20, height=16, default=255,
                                    real=dict(left=4, top=3, width=6, height=5, default=0)))
        layer.channels[-1] = bytes([255]) * 120
        layer.channels[channel] = bytes(x * 40 for y in range(5) for x in range(6))
        layers.append(layer)
    write_psd(path, w, h, 8, RGB, merged_planes(3, w, h, 8), layers)


def deep32(path, psb=False):
    layers = [
        rgb_layer('float predicted', -2, 1, 13, 9, 32, 1, ZIP_PREDICTED),
        rgb_layer('float zip', 4, 3, 9, 7, 32, 2, ZIP),
        rgb_layer('float raw', 1, 0, 6, 5, 32, 3, RAW),
    ]
    write_psd(path, 16, 12, 32, RGB, merged_planes(3, 16, 12, 32), layers,
              merged_compression=ZIP_PREDICTED, lr16=True, psb=psb)


@fixture
def rgb32(path):
    deep32(path)


@fixture
def rgb32_psb(path):
    deep32(path, psb=True)


@fixture
def gray32(path):
    chans = {0: pattern(9, 7, 32, 4), -1: alpha_pattern(9, 7, 32)}
    layer = Layer('gray float', 2, 2, 9, 7, channels=chans, compression=ZIP_PREDICTED)
    write_psd(path, 14, 10, 32, GRAY, merged_planes(1, 14, 10, 32), [layer], merged_compression=RAW,
              lr16=True)


def bitmap_plane(width, height):
    bits = [[(x * y + x // 3 + y) % 5 == 0 for x in range(width)] for y in range(height)]
    out = bytearray()
    for row in bits:
        for x0 in range(0, width, 8):
            byte = 0
            for b in range(8):
                if x0 + b < width and row[x0 + b]:
                    byte |= 0x80 >> b
            out.append(byte)
    return bytes(out)


@fixture
def bitmap_raw(path):
    write_psd(path, 24, 11, 1, BITMAP, [bitmap_plane(24, 11)], [], merged_compression=RAW)


@fixture
def bitmap_rle_psb(path):
    write_psd(path, 16, 9, 1, BITMAP, [bitmap_plane(16, 9)], [], merged_compression=RLE, psb=True)


@fixture
def bitmap_rle(path):
    write_psd(path, 24, 7, 1, BITMAP, [bitmap_plane(24, 7)], [], merged_compression=RLE)


@fixture
def bitmap_odd_width(path):
    """Rows end in a partly used byte (other readers stumble here)."""
    write_psd(path, 19, 5, 1, BITMAP, [bitmap_plane(19, 5)], [], merged_compression=RLE)


@fixture
def multichannel(path):
    write_psd(path, 15, 9, 8, MULTICHANNEL, merged_planes(3, 15, 9, 8, seed=5), [])


@fixture
def duotone(path):
    # Ink specifications are not needed for the gray the pixels hold.
    mode_data = struct.pack('>I', 1) + bytes(range(60))
    layers = [
        Layer('duo gradient', 0, 0, 12, 8, compression=RLE,
              channels={0: bytes(x * 20 for y in range(8) for x in range(12)), -1: bytes([255]) * 96},
              blocks=block(b'GdFl', struct.pack('>I', 16) + descriptor(b'null', []))),
        Layer('duo pixels', 3, 2, 5, 4, compression=ZIP,
              channels={0: pattern(5, 4, 8, 9), -1: alpha_pattern(5, 4, 8)}),
    ]
    write_psd(path, 12, 8, 8, DUOTONE, merged_planes(1, 12, 8, 8, seed=3), layers, mode_data=mode_data)


# Lab colours (D50) of white, black, L* 50 and the sRGB primaries; the
# test knows what they are in sRGB.
LAB_COLORS = [(100.0, 0.0, 0.0), (0.0, 0.0, 0.0), (50.0, 0.0, 0.0), (54.29, 80.80, 69.89),
              (87.82, -79.29, 80.99), (29.57, 68.30, -112.03)]


def lab_image(depth, psb):
    w, h = len(LAB_COLORS), 2
    top = 255 if depth == 8 else 65535
    planes = []
    for c in range(3):
        vals = []
        for L, a, b in LAB_COLORS:
            v = L / 100.0 if c == 0 else ((a, b)[c - 1] + 128.0) / 255.0
            vals.append(max(0, min(top, int(round(v * top)))))
        vals = vals * h
        planes.append(bytes(vals) if depth == 8 else b''.join(struct.pack('>H', v) for v in vals))
    return planes, w, h


@fixture
def lab8(path):
    planes, w, h = lab_image(8, False)
    write_psd(path, w, h, 8, LAB, planes, [])


@fixture
def lab16_psb(path):
    planes, w, h = lab_image(16, True)
    write_psd(path, w, h, 16, LAB, planes, [], merged_compression=ZIP_PREDICTED, psb=True)


@fixture
def padded_last_block(path):
    """The last block of a layer's extra data counts two pad bytes that are
    not there, as writers that round lengths up to four do."""
    units = 'Ünïcode'.encode('utf-16-be')
    data = struct.pack('>I', len(units) // 2) + units
    blocks = b'8BIM' + b'luni' + struct.pack('>I', len(data) + 2) + data
    layer = rgb_layer('ascii', 1, 1, 6, 4, 8, 4, RLE, blocks=blocks)
    write_psd(path, 10, 8, 8, RGB, merged_planes(3, 10, 8, 8), [layer])


@fixture
def short_layer(path):
    """A 16-bit file whose middle layer holds 8-bit zlib data: half its bytes."""
    good = rgb_layer('before', 1, 1, 6, 4, 16, 1, ZIP)
    bad = rgb_layer('short', 0, 0, 20, 10, 16, 2, ZIP)
    bad.channels = {c: pattern(20, 10, 8, 2 + c) for c in range(3)}
    bad.channels[-1] = alpha_pattern(20, 10, 8)
    bad.encode_depth = 8  # the right row count, half the samples
    after = rgb_layer('after', 3, 2, 5, 5, 16, 3, RLE)
    write_psd(path, 20, 10, 16, RGB, merged_planes(3, 20, 10, 16), [good, bad, after], lr16=True)


def gradient_fill(kind, angle, colors, opacities, scale=100.0):
    """A GdFl block: colors are (location 0..4096, (r, g, b)), opacities
    (location, percent)."""
    def unit(u, v):
        return u + struct.pack('>d', v)
    stops = b''.join(b'Objc' + descriptor(b'Clrt', [(b'Clr ', b'Objc', rgb_color(*rgb)),
                                                    (b'Lctn', b'long', struct.pack('>i', at)),
                                                    (b'Mdpn', b'long', struct.pack('>i', 50))])
                     for at, rgb in colors)
    trns = b''.join(b'Objc' + descriptor(b'TrnS', [(b'Opct', b'UntF', unit(b'#Prc', o)),
                                                   (b'Lctn', b'long', struct.pack('>i', at)),
                                                   (b'Mdpn', b'long', struct.pack('>i', 50))])
                    for at, o in opacities)
    grad = descriptor(b'Grdn', [(b'GrdF', b'enum', struct.pack('>I', 0) + b'GrdF' + struct.pack('>I', 0) + b'CstS'),
                                (b'Clrs', b'VlLs', struct.pack('>I', len(colors)) + stops),
                                (b'Trns', b'VlLs', struct.pack('>I', len(opacities)) + trns)])
    desc = descriptor(b'null', [(b'Angl', b'UntF', unit(b'#Ang', angle)),
                                (b'Type', b'enum', struct.pack('>I', 0) + b'GrdT' + struct.pack('>I', 0) + kind),
                                (b'Scl ', b'UntF', unit(b'#Prc', scale)),
                                (b'Grad', b'Objc', grad)])
    return block(b'GdFl', struct.pack('>I', 16) + desc)


@fixture
def deep_fills(path):
    """A 16-bit document whose fill layers store no pixels (empty, inverted
    rectangles): a solid colour clipped by a triangle, a linear gradient with
    opacity stops, a radial one."""
    w, h = 24, 16

    def unstored(name, blocks):
        layer = Layer(name, 0, 0, 0, 0, channels={}, blocks=blocks)
        layer.rect = (0, 0, -1, 0)
        return layer
    layers = [
        unstored('solid', solid_color(200, 40, 90) + vector_mask(VECTOR_TRIANGLE, w, h)),
        unstored('linear', gradient_fill(b'Lnr ', 30.0, [(0, (255, 0, 0)), (4096, (0, 0, 255))],
                                         [(0, 100.0), (2048, 40.0), (4096, 100.0)])),
        unstored('radial', gradient_fill(b'Rdl ', 0.0, [(0, (255, 255, 255)), (1024, (250, 200, 0)), (4096, (0, 80, 0))],
                                         [(0, 100.0)], scale=80.0)),
    ]
    write_psd(path, w, h, 16, RGB, merged_planes(3, w, h, 16), layers, lr16=True)


def opaque_layer(name, blocks, left=2, top=1, w=16, h=14):
    n = w * h
    return Layer(name, left, top, w, h, compression=RLE, blocks=blocks,
                 channels={0: bytes([200]) * n, 1: bytes([100]) * n, 2: bytes([50]) * n, -1: bytes([255]) * n})


@fixture
def vector_operations(path):
    """Subpaths meeting by their operations, as Photoshop's shape tools
    combine them, and an initial fill rule of 1 that is no inversion."""
    w, h = 20, 16
    left, right = circle(8.0, 8.0, 4.5), circle(12.0, 8.0, 4.5)
    square = [(3, 2), (17, 2), (17, 14), (3, 14)]
    layers = [
        opaque_layer('union', vector_paths([(1, left), (1, right)], w, h)),
        opaque_layer('subtract', vector_paths([(1, square), (2, circle(10.0, 8.0, 4.0))], w, h)),
        opaque_layer('intersect', vector_paths([(1, square), (3, circle(10.0, 3.0, 5.0))], w, h)),
        opaque_layer('exclude', vector_paths([(1, left), (0, right)], w, h)),
        opaque_layer('one shape', vector_paths([(1, left), (-1, right)], w, h)),
        opaque_layer('initial fill', vector_paths([(1, circle(10.0, 8.0, 5.0))], w, h, initial=1)),
    ]
    write_psd(path, w, h, 8, RGB, merged_planes(3, w, h, 8), layers)


@fixture
def mask_parameters(path):
    """A vector mask and a pixel mask on one layer, the record holding mask
    parameters (density, feather) after the real rectangle; channel -2 (the
    vector mask as pixels) has the first rectangle, -3 the real one."""
    w, h = 20, 16
    layer = rgb_layer('both masks', 2, 2, 12, 10, 8, 5, RLE,
                      blocks=vector_mask([(0, 0), (20, 0), (20, 16), (0, 16)], w, h),
                      mask=dict(left=1, top=1, width=18, height=14, default=0, parameters=(200, 1.5),
                                real=dict(left=4, top=3, width=6, height=5, default=0)))
    layer.channels[-1] = bytes([255]) * 120
    layer.channels[-2] = bytes([255]) * (18 * 14)
    layer.channels[-3] = bytes(x * 40 for y in range(5) for x in range(6))
    plain = rgb_layer('pixel mask only', 0, 0, 10, 8, 8, 6, RLE,
                      mask=dict(left=2, top=1, width=5, height=4, default=0, parameters=(128, 0.0)))
    plain.channels[-1] = bytes([255]) * 80
    plain.channels[-2] = bytes((x * 50) & 0xFF for y in range(4) for x in range(5))
    write_psd(path, w, h, 8, RGB, merged_planes(3, w, h, 8), [layer, plain])


@fixture
def merged_alpha16(path):
    """A 16-bit document with transparency: its layers in Lr16 with a
    positive count, and an Mt16 block that says the merged image's extra
    channel is its transparency."""
    layers = [rgb_layer('deep', 1, 1, 8, 6, 16, 3, RLE)]
    write_psd(path, 14, 10, 16, RGB, matted_planes(3, 14, 10, 16), layers, lr16=True,
              section_blocks=block(b'Mt16', b''))


@fixture
def extra_alpha(path):
    """A third-party file: positive layer count, one unnamed extra channel
    that is the merged image's transparency."""
    layers = [rgb_layer('only', 2, 1, 8, 6, 8, 4, RLE)]
    write_psd(path, 14, 10, 8, RGB, matted_planes(3, 14, 10, 8), layers)


@fixture
def empty_fill(path):
    """An empty fill layer whose rectangle is stored inverted (top 0,
    bottom -1) between two pixel layers; a pattern, which is not drawn."""
    empty = Layer('empty fill', 0, 0, 0, 0, channels={},
                  blocks=block(b'PtFl', struct.pack('>I', 16) + descriptor(b'null', [])))
    empty.rect = (0, 0, -1, 0)
    layers = [rgb_layer('below', 1, 1, 6, 5, 8, 1, RLE), empty, rgb_layer('above', 3, 2, 5, 4, 8, 2, RLE)]
    write_psd(path, 12, 9, 8, RGB, merged_planes(3, 12, 9, 8), layers)


@fixture
def merged_cut(path):
    """Every layer whole, the merged image cut short after 40 bytes."""
    layers = [rgb_layer('first', 1, 1, 6, 5, 8, 1, RLE), rgb_layer('second', 3, 2, 5, 4, 8, 2, ZIP)]
    write_psd(path, 30, 20, 8, RGB, merged_planes(3, 30, 20, 8), layers, cut_merged=40)


@fixture
def nested_groups(path):
    """Group 'outer' (half opaque) holds 'a' and the hidden group 'inner',
    which holds 'b'; 'hidden top' is hidden; 'faint' has fill opacity 51."""
    faint = rgb_layer('faint', 0, 0, 4, 4, 8, 5, RLE, blocks=block(b'iOpa', bytes([51, 0, 0, 0])))
    layers = [
        Layer('</Layer group>', 0, 0, 0, 0, channels={}, blocks=section_divider(3)),
        Layer('</Layer group>', 0, 0, 0, 0, channels={}, blocks=section_divider(3)),
        rgb_layer('b', 2, 2, 5, 4, 8, 1, RLE),
        Layer('inner', 0, 0, 0, 0, channels={}, blocks=section_divider(1), hidden=True),
        rgb_layer('a', 1, 1, 6, 5, 8, 2, RLE, opacity=200),
        Layer('outer', 0, 0, 0, 0, channels={}, blocks=section_divider(2), opacity=128),
        rgb_layer('hidden top', 4, 3, 5, 5, 8, 3, RLE, hidden=True),
        faint,
    ]
    write_psd(path, 12, 9, 8, RGB, merged_planes(3, 12, 9, 8), layers)


def empty_layer_bomb(path, side):
    """An 8 x 8 document whose one layer claims side x side pixels with a
    few bytes of zlib data per channel: a file of about 200 bytes."""
    stream = zlib.compress(b'\0' * 64)
    layer = Layer('bomb', 0, 0, side, side, compression=ZIP,
                  channels={c: b'' for c in (0, 1, 2, -1)})
    layer.encoded = {c: struct.pack('>H', ZIP) + stream for c in layer.channels}
    write_psd(path, 8, 8, 8, RGB, merged_planes(3, 8, 8, 8), [layer], merged_compression=RLE)


@fixture
def huge_empty_layer(path):
    empty_layer_bomb(path, 46000)


@fixture
def big_empty_layer(path):
    empty_layer_bomb(path, 23000)


GHOSTSCRIPT_ICC = '/usr/share/color/icc/ghostscript/'


def profiled(path, mode, channels, profile, depth=8):
    """A document with an embedded ICC profile (image resource 1039), taken
    from Debian's ghostscript package at run time; not written without it."""
    try:
        with open(GHOSTSCRIPT_ICC + profile, 'rb') as f:
            icc = f.read()
    except OSError:
        return
    chans = {c: pattern(9, 7, depth, 20 + c) for c in range(channels)}
    chans[-1] = alpha_pattern(9, 7, depth)
    layer = Layer('profiled', 1, 1, 9, 7, channels=chans, compression=RLE)
    write_psd(path, 12, 10, depth, mode, merged_planes(channels, 12, 10, depth, seed=7), [layer],
              resources=resource(1039, icc), lr16=depth != 8)


@fixture
def rgb_adobe(path):
    profiled(path, RGB, 3, 'a98.icc')


@fixture
def cmyk_profiled16(path):
    profiled(path, CMYK, 4, 'ps_cmyk.icc', depth=16)


@fixture
def gray_profiled(path):
    profiled(path, GRAY, 1, 'default_gray.icc')


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, fn in FIXTURES.items():
        fn(os.path.join(out, name))


if __name__ == '__main__':
    main()
