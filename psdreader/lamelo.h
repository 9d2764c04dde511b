/* Lamelo: reads layered PSD (and PSB) files for Vemo.
 *
 * One file is open at a time. Every function returns a 32-bit int; buffers
 * are allocated and owned by the caller. Text is UTF-8 and NUL-terminated.
 * Pixels are 4 bytes each in memory order blue, green, red, alpha (straight,
 * not premultiplied), rows top to bottom without padding.
 *
 * Colours are sRGB: RGB, CMYK and grayscale documents are converted through
 * their embedded ICC profile by littleCMS (relative colorimetric with black
 * point compensation). CMYK without a profile goes through the default CMYK
 * profile: the file named by the environment variable LAMELO_CMYK_PROFILE,
 * else /usr/share/color/icc/ghostscript/default_cmyk.icc (Debian's
 * ghostscript package, a SWOP press profile), else, when neither can be
 * read, the plain formula R = (1 - C)(1 - K). Lab documents use the exact
 * CIE formula (D50 adapted to D65). Fill layers a file stores no pixels for
 * (solid colours, linear and radial gradients) are drawn from their
 * settings; layer opacity is not applied (see GetLayerInfo).
 */
#ifndef LAMELO_H
#define LAMELO_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(LAMELO_BUILDING)
#    define LAMELO_API __declspec(dllexport)
#  else
#    define LAMELO_API __declspec(dllimport)
#  endif
#else
#  define LAMELO_API __attribute__((visibility("default")))
#endif

/* Results of OpenPsd. */
#define LAMELO_OK                   0
#define LAMELO_ERR_CANNOT_OPEN     (-2)  /* no path, or the file cannot be opened */
#define LAMELO_ERR_OUT_OF_MEMORY   (-4)
#define LAMELO_ERR_EMPTY_FILE      (-5)
#define LAMELO_ERR_HEADER          (-10) /* not a PSD, or a variant we do not read */
#define LAMELO_ERR_COLOR_MODE_DATA (-11)
#define LAMELO_ERR_IMAGE_RESOURCES (-12)
#define LAMELO_ERR_LAYER_INFO      (-13) /* layer and mask information, layer pixels */
#define LAMELO_ERR_IMAGE_DATA      (-14) /* the merged image */

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a file, closing the one that was open. 0 on success, else one of the
 * negative codes above and nothing is open. */
LAMELO_API int32_t OpenPsd(const char* path);

/* Canvas size in pixels. 1, or 0 when nothing is open. */
LAMELO_API int32_t GetPsdSize(int32_t* width, int32_t* height);

/* The document caption (empty when the file has none). Only the low 16 bits
 * of size count. 0 and the buffer untouched when it does not fit. */
LAMELO_API int32_t GetPsdName(char* buffer, int32_t size);

/* The merged image; length must be width * height * 4. 0 and the buffer
 * untouched on a wrong length. */
LAMELO_API int32_t GetPsdImage(unsigned char* buffer, int32_t length);

/* Number of layer records, group markers and adjustment layers included. */
LAMELO_API int32_t GetLayerCount(void);

/* Layer name; only the low 16 bits of size count. 0 and the buffer untouched
 * when the index is invalid or the name with its terminator does not fit. */
LAMELO_API int32_t GetLayerName(int32_t index, char* buffer, int32_t size);

/* Layer rectangle on the canvas; left and top may be negative. Group markers
 * and adjustment layers are 0 x 0. 0 when the index is invalid. */
LAMELO_API int32_t GetLayerSize(int32_t index, int32_t* left, int32_t* top,
                                int32_t* width, int32_t* height);

/* Layer pixels; length must be width * height * 4. 0 and the buffer untouched
 * when the index is invalid, the length differs or the layer has no pixels
 * (also when its planes do not fit its rectangle). A layer's compressed rows
 * are decoded here, once: 0 too when they turn out damaged, and the buffer
 * may then hold some of the rows. */
LAMELO_API int32_t GetLayerData(int32_t index, unsigned char* buffer, int32_t length);

/* Closes the open file, if any. Returns 1. */
LAMELO_API int32_t ClosePsd(void);

/* What the nine calls above do not tell. */

/* 1 when the file's merged image is whole and GetPsdImage hands it out; 0
 * when it is missing or damaged (the layers are read all the same), or when
 * nothing is open. */
LAMELO_API int32_t HasPsdImage(void);

/* Kinds of layer record. Records run from the bottom of the layer list to
 * its top; a group's record comes after (above) its content, and its end
 * marker before (below) it. */
#define LAMELO_LAYER_PIXELS     0 /* pixel, fill, shape or text layer */
#define LAMELO_LAYER_GROUP      1 /* a group (folder), named as the user named it */
#define LAMELO_LAYER_GROUP_END  2 /* the hidden marker that closes a group */
#define LAMELO_LAYER_ADJUSTMENT 3

/* How a layer record is shown: its kind (above); visible 1 or 0 by its own
 * eye only (a hidden group hides its content as well); opacity 0..255, the
 * layer's opacity times its fill opacity, not yet applied to the pixels
 * GetLayerData hands out; parent, the index of the group record holding it,
 * or -1 at the top; pixels 1 when GetLayerData has pixels to hand out (it may
 * still find damage while decoding them), 0 for an empty or damaged layer,
 * so that no buffer need be made for it. Any out-parameter may be null. 0
 * when the index is invalid, and the out-parameters are left alone. */
LAMELO_API int32_t GetLayerInfo(int32_t index, int32_t* kind, int32_t* visible, int32_t* opacity,
                                int32_t* parent, int32_t* pixels);

#ifdef __cplusplus
}
#endif

#endif /* LAMELO_H */
