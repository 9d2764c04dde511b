#!/usr/bin/env python3
"""Writes what another PSD reader makes of a file, for comparison.

Usage: reference_dump.py psdtools FILE OUTDIR
       reference_dump.py imagemagick CONVERT FILE OUTDIR

OUTDIR/index.txt has one line per item:
  canvas WIDTH HEIGHT
  merged FILE
  layer INDEX KIND LEFT TOP WIDTH HEIGHT NAME_HEX [FILE]
KIND is 'pixels' or 'placeholder' (groups, their end markers and
adjustment layers). FILEs are straight RGBA, 8 bits per sample.
"""
import os
import subprocess
import sys


def write_index(outdir, lines):
    with open(os.path.join(outdir, 'index.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def srgb(linear):
    """32-bit documents hold linear light; shown clamped, on the sRGB curve."""
    import numpy as np
    v = np.clip(linear, 0.0, 1.0)
    return np.where(v <= 0.0031308, 12.92 * v, 1.055 * np.power(v, 1 / 2.4) - 0.055)


DEBIAN_CMYK_PROFILE = '/usr/share/color/icc/ghostscript/default_cmyk.icc'


def source_profile(icc, mode):
    """The profile Lamelo converts a document through: the embedded one, and
    for CMYK without one the default CMYK profile (LAMELO_CMYK_PROFILE, else
    Debian's ghostscript profile); None: shown as stored."""
    from psd_tools.constants import ColorMode
    if mode not in (ColorMode.RGB, ColorMode.CMYK, ColorMode.GRAYSCALE):
        return None
    if not icc and mode == ColorMode.CMYK:
        for path in (os.environ.get('LAMELO_CMYK_PROFILE'), DEBIAN_CMYK_PROFILE):
            if path and os.path.exists(path):
                with open(path, 'rb') as f:
                    icc = f.read()
                break
    return icc or None


def through_profile(color, mode, icc):
    """8-bit stored samples to sRGB by littleCMS (through Pillow):
    relative colorimetric with black point compensation."""
    import io
    import numpy as np
    from PIL import Image, ImageCms
    from psd_tools.constants import ColorMode
    v = np.clip(np.rint(color * 255), 0, 255).astype(np.uint8)
    if mode == ColorMode.CMYK:
        image, pil_mode = Image.fromarray(255 - v[:, :, 0:4], 'CMYK'), 'CMYK'
    elif mode == ColorMode.GRAYSCALE:
        image, pil_mode = Image.fromarray(v[:, :, 0], 'L'), 'L'
    else:
        image, pil_mode = Image.fromarray(v[:, :, 0:3], 'RGB'), 'RGB'
    transform = ImageCms.buildTransform(ImageCms.ImageCmsProfile(io.BytesIO(icc)), ImageCms.createProfile('sRGB'),
                                        pil_mode, 'RGB', ImageCms.Intent.RELATIVE_COLORIMETRIC,
                                        flags=ImageCms.FLAGS['BLACKPOINTCOMPENSATION'])
    return np.asarray(ImageCms.applyTransform(image, transform), dtype=np.float64) / 255.0


def to_rgba8(color, alpha, mode, palette, depth=8, icc=None):
    """color: H x W x C floats in 0..1 as stored; alpha: H x W x 1 or None."""
    import numpy as np
    from psd_tools.constants import ColorMode
    if depth == 32:
        color = srgb(color)
    if mode == ColorMode.BITMAP:  # a set bit is black
        color = 1.0 - color
    if mode == ColorMode.MULTICHANNEL:
        color = color[:, :, 0:1]
    if icc is not None and depth != 32:
        rgb = through_profile(color, mode, icc)
    elif mode == ColorMode.INDEXED:
        index = np.rint(color[:, :, 0] * 255).astype(np.int64)
        rgb = palette[index].astype(np.float64) / 255.0
    elif mode == ColorMode.CMYK:
        k = color[:, :, 3:4]
        rgb = color[:, :, 0:3] * k  # stored CMYK is 1 - ink
    elif color.shape[2] == 1:
        rgb = np.repeat(color, 3, axis=2)
    else:
        rgb = color[:, :, 0:3]
    if alpha is None:
        alpha = np.ones(rgb.shape[:2] + (1,))
    rgba = np.concatenate([rgb, alpha], axis=2)
    return np.clip(np.rint(rgba * 255), 0, 255).astype(np.uint8)


def mask_channel(layer, channel_id, width, height):
    """One mask channel's samples, 0..1, sized by its own rectangle."""
    import numpy as np
    psd = layer._psd
    for info, data in zip(layer._record.channel_info, layer._channels):
        if info.id == channel_id and len(data.data) > 0 and width > 0 and height > 0:
            raw = data.get_data(width, height, psd.depth, psd.version)
            return _parse(raw, psd.depth).reshape((height, width, 1))
    return None


def _parse(raw, depth):
    import numpy as np
    from psd_tools.api.numpy_io import _parse_array
    return _parse_array(raw, depth)


def apply_mask(layer, alpha):
    """The user's pixel mask multiplies the layer's alpha; outside it, its
    default colour. Beside a vector mask it is channel -3 with the record's
    real rectangle, else channel -2 with the first."""
    import numpy as np
    data = layer._record.mask_data
    if data is None:
        return alpha
    if data.real_flags is not None:
        flags, background, channel_id = data.real_flags, data.real_background_color, -3
        top, left, bottom, right = data.real_top, data.real_left, data.real_bottom, data.real_right
    else:
        flags, background, channel_id = data.flags, data.background_color, -2
        top, left, bottom, right = data.top, data.left, data.bottom, data.right
    if flags.mask_disabled:
        return alpha
    width, height = max(right - left, 0), max(bottom - top, 0)
    full = np.full((layer.height, layer.width, 1), background / 255.0)
    plane = mask_channel(layer, channel_id, width, height)
    if plane is None and channel_id == -3:  # writers that put it in -2
        plane = mask_channel(layer, -2, width, height)
    if plane is not None:
        for y in range(height):
            ly = top + y - layer.top
            if 0 <= ly < layer.height:
                for x in range(width):
                    lx = left + x - layer.left
                    if 0 <= lx < layer.width:
                        full[ly, lx, 0] = plane[y, x, 0]
    if alpha is None:
        alpha = np.ones((layer.height, layer.width, 1))
    return alpha * full


def apply_vector_mask(layer, alpha):
    """A pixel layer's vector mask hides what lies outside its outline; fill
    and shape layers store their pixels already cut to it."""
    import numpy as np
    from psd_tools.api.layers import FillLayer, ShapeLayer
    from psd_tools.composite.vector import draw_vector_mask
    if isinstance(layer, (FillLayer, ShapeLayer)) or not layer.has_vector_mask():
        return alpha
    vmask = layer.vector_mask
    if vmask.disabled:
        return alpha
    canvas = draw_vector_mask(layer)
    if vmask.inverted:
        canvas = 1.0 - canvas
    cut = np.zeros((layer.height, layer.width, 1))
    y0, x0 = max(layer.top, 0), max(layer.left, 0)
    y1, x1 = min(layer.top + layer.height, canvas.shape[0]), min(layer.left + layer.width, canvas.shape[1])
    if y1 > y0 and x1 > x0:
        cut[y0 - layer.top:y1 - layer.top, x0 - layer.left:x1 - layer.left] = canvas[y0:y1, x0:x1]
    if alpha is None:
        alpha = np.ones((layer.height, layer.width, 1))
    return alpha * cut


def draw_fill(psd, layer):
    """A fill layer that stores no pixels, by psd-tools' fill drawing."""
    import math
    import numpy as np
    from psd_tools.composite.vector import create_fill
    left, top, right, bottom = 0, 0, psd.width, psd.height
    vm = layer.vector_mask if layer.has_vector_mask() else None
    if vm is not None and not vm.inverted and not vm.initial_fill_rule and vm.paths:
        xs, ys = [], []
        for path in vm.paths:
            for knot in path:
                for y, x in (knot.preceding, knot.anchor, knot.leaving):
                    xs.append(x * psd.width)
                    ys.append(y * psd.height)
        left, top = max(0, math.floor(min(xs))), max(0, math.floor(min(ys)))
        right, bottom = min(psd.width, math.ceil(max(xs))), min(psd.height, math.ceil(max(ys)))
    from psd_tools.api.adjustments import SolidColorFill, GradientFill
    if not isinstance(layer, (SolidColorFill, GradientFill)):
        return None  # patterns are not drawn
    color, shape = create_fill(layer, (left, top, right, bottom))
    if color is None:
        return None
    if shape is None:
        shape = np.ones(color.shape[:2] + (1,))
    width, height = right - left, bottom - top
    if vm is not None:
        from psd_tools.composite.vector import draw_vector_mask
        canvas = draw_vector_mask(layer)
        shape = shape * canvas[top:bottom, left:right]
    return left, top, width, height, color, shape


def dump_psdtools(path, outdir):
    import numpy as np
    from psd_tools import PSDImage
    from psd_tools.api.layers import AdjustmentLayer, FillLayer, Group
    from psd_tools.constants import ColorMode, Tag

    psd = PSDImage.open(path)
    palette = None
    if psd.color_mode == ColorMode.INDEXED:
        palette = np.frombuffer(psd._record.color_mode_data.value, np.uint8).reshape((3, -1)).T
    lines = ['canvas %d %d' % (psd.width, psd.height)]
    merged = psd.numpy()  # colour with the white matte removed, alpha if any
    colors = {ColorMode.RGB: 3, ColorMode.CMYK: 4}.get(psd.color_mode, 1)
    if psd.color_mode == ColorMode.INDEXED:
        merged = np.frombuffer(psd._record.image_data.get_data(psd._record.header, False),
                               np.uint8).reshape((-1, psd.height, psd.width)).transpose((1, 2, 0)) / 255.0
    alpha = merged[:, :, colors:colors + 1] if merged.shape[2] > colors else None
    if psd.color_mode == ColorMode.MULTICHANNEL:
        alpha = None  # its further channels are inks, not transparency
    icc = source_profile(psd.image_resources.get_data(1039), psd.color_mode)
    rgba = to_rgba8(merged[:, :, :colors], alpha, psd.color_mode, palette, psd.depth, icc)
    rgba.tofile(os.path.join(outdir, 'merged.rgba'))
    lines.append('merged merged.rgba')

    by_record = {id(layer._record): layer for layer in psd.descendants()}
    for index, (record, _) in enumerate(psd._record._iter_layers()):
        layer = by_record.get(id(record))
        if layer is not None:
            name = layer.name
        else:
            name = record.tagged_blocks.get_data(Tag.UNICODE_LAYER_NAME) or record.name
        # Non-BMP characters may come back as surrogate pairs.
        name = name.encode('utf-16-be', 'surrogatepass').decode('utf-16-be')
        left, top = record.left, record.top
        # An inverted rectangle holds nothing.
        width, height = max(record.right - record.left, 0), max(record.bottom - record.top, 0)
        if width == 0 or height == 0:
            width = height = 0
        # Fill and shape layers store their rendered pixels like any layer.
        placeholder = layer is None or (isinstance(layer, (Group, AdjustmentLayer))
                                        and not isinstance(layer, FillLayer))
        drawn = None
        if layer is not None and isinstance(layer, FillLayer) and (width == 0 or height == 0):
            # No pixels stored: drawn from its settings over its vector
            # mask's bounds (or the canvas), as Lamelo places it.
            drawn = draw_fill(psd, layer)
            if drawn is not None:
                left, top, width, height, color, shape = drawn
                placeholder = False
        line = 'layer %d %s %d %d %d %d %s' % (
            index, 'placeholder' if placeholder else 'pixels', left, top, width, height,
            name.encode('utf-8').hex() or '-')
        if drawn is not None:
            file = 'layer-%d.rgba' % index
            to_rgba8(color, shape, ColorMode.RGB, None).tofile(os.path.join(outdir, file))
            lines.append(line + ' ' + file)
            continue
        if not placeholder and width > 0 and height > 0:
            try:
                color = layer.numpy('color')
                shape = layer.numpy('shape')
            except (AssertionError, ValueError):  # damaged channel data: no pixels
                color = None
        if not placeholder and width > 0 and height > 0 and color is not None:
            shape = apply_vector_mask(layer, apply_mask(layer, shape))
            file = 'layer-%d.rgba' % index
            to_rgba8(color, shape, psd.color_mode, palette, psd.depth, icc).tofile(os.path.join(outdir, file))
            line += ' ' + file
        lines.append(line)
    write_index(outdir, lines)


def dump_imagemagick(convert, path, outdir):
    identify = os.path.join(os.path.dirname(convert), 'identify')
    fmt = '%X %Y %w %h %W %H %l\\n'
    out = subprocess.run([identify, '-format', fmt, path], check=True,
                         capture_output=True).stdout.decode('utf-8').splitlines()
    subprocess.run([convert, path, '-depth', '8', '+adjoin',
                    os.path.join(outdir, 'im-%d.rgba')], check=True)
    lines = []
    for scene, text in enumerate(out):
        x, y, w, h, pw, ph, label = (text.split(' ', 6) + [''])[:7]
        if scene == 0:
            lines.append('canvas %s %s' % (w, h))
            lines.append('merged im-0.rgba')
            continue
        name = label.encode('utf-8').hex() or '-'
        lines.append('layer %d pixels %d %d %s %s %s im-%d.rgba' % (
            scene - 1, int(x), int(y), w, h, name, scene))
    write_index(outdir, lines)


def main():
    if sys.argv[1] == 'psdtools':
        os.makedirs(sys.argv[3], exist_ok=True)
        dump_psdtools(sys.argv[2], sys.argv[3])
    else:
        os.makedirs(sys.argv[4], exist_ok=True)
        dump_imagemagick(sys.argv[2], sys.argv[3], sys.argv[4])


if __name__ == '__main__':
    main()
