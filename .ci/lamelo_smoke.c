/* Built against an installed liblamelo-dev through pkg-config: reads the PSD
 * named on the command line and checks what the test put into it, a 40 x 30
 * canvas with a red layer "Red" of 20 x 10 at (5, 6). */
#include <lamelo.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: lamelo_smoke FILE.psd\n");
        return 2;
    }
    int32_t status = OpenPsd(argv[1]);
    if (status != LAMELO_OK) {
        fprintf(stderr, "OpenPsd: %d\n", status);
        return 1;
    }
    int32_t width = 0, height = 0;
    GetPsdSize(&width, &height);
    int found = 0;
    const int32_t count = GetLayerCount();
    for (int32_t i = 0; i < count; ++i) {
        char name[1024];
        int32_t left, top, w, h;
        if (!GetLayerName(i, name, sizeof name) || strcmp(name, "Red") != 0 || !GetLayerSize(i, &left, &top, &w, &h))
            continue;
        unsigned char pixels[20 * 10 * 4];
        if (w != 20 || h != 10 || left != 5 || top != 6 || !GetLayerData(i, pixels, sizeof pixels))
            break;
        /* Blue, green, red, alpha in memory. */
        found = pixels[0] == 0 && pixels[1] == 0 && pixels[2] == 255 && pixels[3] == 255;
    }
    ClosePsd();
    printf("%d x %d, %d layers, red layer %s\n", width, height, count, found ? "read" : "missing");
    return width == 40 && height == 30 && found ? 0 : 1;
}
