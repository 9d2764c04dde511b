/*
 * Tests how press profiles are loaded and how the transforms and ink tables made from them behave.
 * loadPress is given text, zeros, an RGB profile, a grey profile, a truncated CMYK profile and a
 * whole CMYK profile, under each intent. It must report the matching ProfileError, keep the
 * accepted bytes exactly, and have text in both message functions for every refusal. The thread
 * test shares one cached transform between four threads converting interleaved rows and expects
 * littleCMS's bytes exactly. It then checks that the cached InkTable stays within small
 * differences of those bytes and that its inverted output is 255 minus the plain output.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include "colour/inktable.h"
#include "colour/transform.h"
#include "tests/colour/lcmsref.h"

using namespace colour;

namespace {

TEST(PressProfiles, AreCheckedBeforeUseAndKeptByteForByte)
{
    const QByteArray cmyk = lcmsref::ghostscriptProfile("default_cmyk.icc");
    const QByteArray grey = lcmsref::ghostscriptProfile("sgray.icc");
    if (cmyk.isEmpty() || grey.isEmpty())
        GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A profile whose header and tag table are whole but whose tables are cut off.
    const QByteArray cut = cmyk.left(cmyk.size() / 2);
    const struct {
        const char* name;
        QByteArray bytes;
        ProfileError expected;
    } cases[] = {
        {"text.icc", QByteArray("not a colour profile at all"), ProfileError::NotIcc},
        {"zeros.icc", QByteArray(4096, '\0'), ProfileError::NotIcc},
        {"srgb.icc", lcmsref::srgbProfile(), ProfileError::NotCmyk},
        {"grey.icc", grey, ProfileError::NotCmyk},
        {"cut.icc", cut, ProfileError::Damaged},
        {"press.icc", cmyk, ProfileError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(lcmsref::writeBytes(path, c.bytes));
        // Each file is loaded under every intent, so the result must not depend on the intent
        // already set on the Press.
        for (Intent intent : {Intent::Perceptual, Intent::Relative, Intent::Saturation, Intent::Absolute}) {
            Press press;
            press.intent = intent;
            const ProfileError error = loadPress(path, &press);
            EXPECT_EQ(int(error), int(c.expected)) << intentName(intent).toStdString();
            // Only an accepted profile may leave the Press holding CMYK, so a caller cannot go on
            // with a refused one.
            EXPECT_EQ(press.isCmyk(), c.expected == ProfileError::None);
            if (press.isCmyk())
                EXPECT_EQ(press.profile.bytes(), c.bytes);
            // Every refusal has words for both the command line and the program.
            EXPECT_EQ(profileErrorText(error, path).isEmpty(), error == ProfileError::None);
            EXPECT_EQ(profileErrorTextZh(error, path).isEmpty(), error == ProfileError::None);
        }
    }
    Press missing;
    // A path that does not exist is Unreadable, a different result from a file that exists but is
    // not ICC.
    EXPECT_EQ(int(loadPress(dir.filePath("none.icc"), &missing)), int(ProfileError::Unreadable));

    // All four names must map to an intent and back to the same name.
    for (const char* name : {"perceptual", "relative", "saturation", "absolute"}) {
        Intent intent;
        ASSERT_TRUE(intentFromName(QString::fromLatin1(name), &intent));
        EXPECT_EQ(intentName(intent), QString::fromLatin1(name));
    }
    Intent intent;
    // A name outside the four is refused by returning false.
    EXPECT_FALSE(intentFromName(QStringLiteral("colorimetric"), &intent));
}

// The print's workers share one transform; what each makes must not depend
// on what the others convert at the same time.
TEST(Transforms, SharedByThreadsGiveLittleCmsOwnValues)
{
    const QByteArray cmyk = lcmsref::ghostscriptProfile("default_cmyk.icc");
    if (cmyk.isEmpty())
        GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    Press press{Profile::fromBytes(cmyk), Intent::Relative};
    const auto transform = press.fromSrgb(Layout::Argb32, Layout::Cmyk8);
    ASSERT_TRUE(transform);
    // The same layouts must give back the same transform object, not a newly built one.
    EXPECT_EQ(transform, press.fromSrgb(Layout::Argb32, Layout::Cmyk8)) << "made once, then kept";

    const QImage picture = lcmsref::colourfulPicture(512, 256);
    const std::vector<uint8_t> expected
        = lcmsref::convert(lcmsref::srgbProfile(), TYPE_BGRA_8, cmyk, TYPE_CMYK_8, picture.constBits(),
                           size_t(picture.width()) * size_t(picture.height()), INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_FALSE(expected.empty());
    std::vector<uint8_t> made(expected.size());
    std::vector<std::thread> threads;
    // Thread t converts rows t, t + 4, t + 8 and so on, so with 256 rows each thread does 64 of
    // them. Every row writes its own width × 4 bytes of made, so no two threads write the same
    // bytes.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int y = t; y < picture.height(); y += 4)
                transform->apply(picture.constScanLine(y), made.data() + size_t(y) * size_t(picture.width()) * 4,
                                 picture.width());
        });
    for (std::thread& t : threads)
        t.join();
    const lcmsref::Difference d = lcmsref::difference(made.data(), expected.data(), made.size());
    // Exact equality: sharing the transform must not change a single ink level.
    EXPECT_EQ(d.max, 0);

    // Posters convert by a table of every colour, interpolated between
    // littleCMS's inks on a grid as littleCMS interpolates: within a level,
    // as they are and inverted for Adobe's CMYK JPEG.
    const auto table = InkTable::get(press);
    ASSERT_TRUE(table);
    EXPECT_EQ(table, InkTable::get(press)) << "kept for the next print";
    const int n = picture.width() * picture.height();
    std::vector<uint8_t> looked(size_t(n) * 4);
    // The last argument false asks for plain CMYK; the call below passes true for the inverted
    // form.
    table->fromArgb32(reinterpret_cast<const QRgb*>(picture.constBits()), looked.data(), n, false);
    const lcmsref::Difference byTable = lcmsref::difference(looked.data(), expected.data(), expected.size());
    // Table lookups are held to a mean difference of 0.5, a 99th percentile of 1 and a maximum of
    // 2 ink levels from littleCMS.
    EXPECT_LE(byTable.mean, 0.5);
    EXPECT_LE(byTable.p99, 1);
    EXPECT_LE(byTable.max, 2);
    std::vector<uint8_t> inverted(looked.size());
    table->fromArgb32(reinterpret_cast<const QRgb*>(picture.constBits()), inverted.data(), n, true);
    // Every inverted byte must be exactly 255 minus the plain one, so a plain ink of 40 must come
    // out as 215.
    for (size_t i = 0; i < looked.size(); ++i)
        ASSERT_EQ(inverted[i], 255 - looked[i]);
}

} // namespace
