/*
 * Checks the image writers the program uses. findEncoder answers PNG, JPEG and BMP MIME types with
 * the same name and an unknown type with an empty result. saveLayerImage chooses the format from
 * the file ending in either case, and it writes no file when the ending is unknown or the chosen
 * side has no image.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "fixtures.h"
#include "model/encoder.h"
#include "model/vemodoc.h"

namespace {

TEST(Encoder, FindsTheProgramsThreeTypes)
{
    for (const char* mime : {"image/png", "image/jpeg", "image/bmp"})
        EXPECT_EQ(findEncoder(mime), QByteArray(mime));
    EXPECT_TRUE(findEncoder("image/x-nothing").isEmpty());
}

TEST(Encoder, SaveLayerImageByEnding)
{
    QTemporaryDir dir;
    Layer layer;
    layer.leftImage = patternImage(5, 4, 1);

    struct Case { const char* file; int which; const char* format; };
    // which picks the side. With only a left image, -1 succeeds, 1 fails for lack of a right
    // image, and 0 writes nothing. Each file's real format is checked with QImageReader.
    const Case cases[] = {
        {"a.PNG", -1, "png"},
        {"b.jpg", -1, "jpeg"},
        {"c.bmp", -1, "bmp"},
        {"d.gif", -1, nullptr},    // unsupported ending: no file
        {"e.png", 1, nullptr},     // no right image: no file
        {"f.png", 0, nullptr},     // neither side
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        EXPECT_EQ(saveLayerImage(path, c.which, layer), c.format != nullptr) << c.file;
        EXPECT_EQ(QFile::exists(path), c.format != nullptr) << c.file;
        if (c.format)
            EXPECT_EQ(QImageReader(path).format(), QByteArray(c.format)) << c.file;
    }
}

} // namespace
