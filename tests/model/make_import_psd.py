#!/usr/bin/env python3
"""Writes the PSD files the import tests read: a 1000 x 1000 canvas whose
layers stick out, lie outside or have no pixels, and a 1800 x 2700 canvas.

Usage: make_import_psd.py OUTDIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'psdreader'))
import make_psd as psd  # noqa: E402


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    layers = [
        psd.rgb_layer('clipped', -100, 50, 400, 300, 8, 1, psd.RLE),
        psd.Layer('adjustment', 0, 0, 0, 0),
        psd.rgb_layer('outside', 1200, 10, 10, 10, 8, 2, psd.RLE),
        psd.rgb_layer('above', 10, -30, 10, 30, 8, 3, psd.RLE),
        psd.rgb_layer('inside', 10, 10, 20, 20, 8, 4, psd.RLE),
    ]
    flat = bytes(1000 * 1000)
    psd.write_psd(os.path.join(out, 'scene.psd'), 1000, 1000, 8, psd.RGB, [flat, flat, flat], layers)
    big = bytes(1800 * 2700)
    psd.write_psd(os.path.join(out, 'poster.psd'), 1800, 2700, 8, psd.RGB, [big, big, big],
                  [psd.rgb_layer('only', 0, 0, 4, 4, 8, 5, psd.RLE)], caption='Poster')
    # Depth layers named after their sibling: a vertical grey ramp (row y is
    # grey y) over the middle of "face", and one whose sibling is missing.
    ramp = bytes(y for y in range(200) for _ in range(100))
    grey = {0: ramp, 1: ramp, 2: ramp, -1: bytes([255]) * (100 * 200)}
    relief = [
        psd.rgb_layer('face', 100, 100, 200, 200, 8, 6, psd.RLE),
        psd.Layer('face depth', 150, 100, 100, 200, unicode_name='face 深度', channels=grey),
        psd.Layer('ground_depth', 0, 0, 100, 200, channels=grey),
    ]
    psd.write_psd(os.path.join(out, 'relief.psd'), 400, 400, 8, psd.RGB, [bytes(160000)] * 3, relief)
    # A layer name far longer than a project can carry; the 127th UTF-16
    # unit is the first half of a surrogate pair.
    small = bytes(8 * 8)
    psd.write_psd(os.path.join(out, 'long.psd'), 8, 8, 8, psd.RGB, [small, small, small],
                  [psd.rgb_layer('long', 0, 0, 4, 4, 8, 6, psd.RLE, unicode_name='长' * 126 + '\U0001D11E' * 100)])


if __name__ == '__main__':
    main()
