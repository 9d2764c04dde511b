/*
 * Makes, caches and shares littleCMS transforms. get builds a Key from both profiles' bytes, the
 * two layouts, the intent and the effective black point flag, and looks it up under a mutex in a
 * short list kept with the most recently used entry first. On a miss it opens both profiles from
 * memory and links them outside the lock, then closes the profiles. It puts the new transform at
 * the front and drops the oldest entry once there are more than kKept. Transforms are handed out
 * as shared pointers, so an evicted one lives on while callers hold it.
 */
#include "colour/transform.h"

#include <QHash>

#include <list>
#include <mutex>

#include <lcms2.h>

namespace colour {

namespace {

constexpr size_t kKept = 8;

cmsUInt32Number formatOf(Layout layout)
{
    switch (layout) {
    case Layout::Argb32:
        break;
    case Layout::Rgb8:
        return TYPE_RGB_8;
    case Layout::Cmyk8:
        return TYPE_CMYK_8;
    case Layout::InvertedCmyk8:
        return TYPE_CMYK_8_REV;
    case Layout::Grey8OfArgb32:
        // One grey byte followed by three extra bytes per pixel: in B, G, R, A memory, the blue
        // byte is read as the grey.
        return COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);
    case Layout::Rgb16:
        return TYPE_RGB_16;
    case Layout::Cmyk16:
        return TYPE_CMYK_16;
    }
    // Argb32 falls through to here; TYPE_BGRA_8 matches the B, G, R, A byte order the header gives
    // for it.
    return TYPE_BGRA_8;
}

struct Key {
    QByteArray from, to;
    Layout in, out;
    Intent intent;
    bool bpc;
    bool operator==(const Key& o) const
    {
        // The enum fields are compared before the byte arrays, which can be large, so most
        // mismatches cost nothing.
        return in == o.in && out == o.out && intent == o.intent && bpc == o.bpc && from == o.from && to == o.to;
    }
};

// littleCMS says what went wrong through a handler; the callers turn a
// failed open or link into their own message, so nothing is printed.
void quiet(cmsContext, cmsUInt32Number, const char*) {}

struct Cache {
    std::mutex mutex;
    std::list<std::pair<Key, std::shared_ptr<const Transform>>> entries;   // most recently used first
    // Runs once, on the first use of the cache, so the handler is in place before any profile is
    // opened.
    Cache() { cmsSetLogErrorHandler(quiet); }
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

Transform::~Transform()
{
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(m_handle));
}

void Transform::apply(const void* in, void* out, int pixels) const
{
    if (pixels > 0)
        cmsDoTransform(static_cast<cmsHTRANSFORM>(m_handle), in, out, cmsUInt32Number(pixels));
}

std::shared_ptr<const Transform> Transform::get(const Profile& from, Layout in, const Profile& to, Layout out,
                                                Intent intent, bool blackPointCompensation)
{
    if (from.isNull() || to.isNull())
        return nullptr;
    // Compensation is dropped for Absolute before the key is built, so Absolute requests with and
    // without it share one cache entry.
    const bool bpc = blackPointCompensation && intent != Intent::Absolute;
    const Key key{from.bytes(), to.bytes(), in, out, intent, bpc};
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->first == key) {
                // splice moves the found node to the front without invalidating it, so it->second
                // can still be returned.
                c.entries.splice(c.entries.begin(), c.entries, it);
                return it->second;
            }
    }
    // Opening and linking happen without the lock, so lookups on other threads are not held up by
    // the milliseconds a link costs.
    cmsHPROFILE source = cmsOpenProfileFromMem(from.bytes().constData(), cmsUInt32Number(from.bytes().size()));
    cmsHPROFILE target = cmsOpenProfileFromMem(to.bytes().constData(), cmsUInt32Number(to.bytes().size()));
    cmsHTRANSFORM handle = nullptr;
    if (source && target)
        handle = cmsCreateTransform(source, formatOf(in), target, formatOf(out), cmsUInt32Number(intent),
                                    cmsFLAGS_NOCACHE | (bpc ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0));
    // The profiles are closed whether or not the link succeeded; a made transform no longer needs
    // them.
    if (source)
        cmsCloseProfile(source);
    if (target)
        cmsCloseProfile(target);
    if (!handle)
        return nullptr;
    std::shared_ptr<const Transform> made(new Transform(handle));
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.emplace_front(key, made);
    // With more than kKept (8) entries, the one at the back, least recently used, is dropped;
    // holders of its shared pointer keep it alive.
    if (c.entries.size() > kKept)
        c.entries.pop_back();
    return made;
}

std::shared_ptr<const Transform> Press::fromSrgb(Layout in, Layout out) const
{
    // Black point compensation as presses and print software expect it: the
    // screen's black lands on the paper's darkest ink, not a clipped grey.
    return Transform::get(Profile::srgb(), in, profile, out, intent, true);
}

ProfileError loadPress(const QString& path, Press* press)
{
    ProfileError error = ProfileError::None;
    const Profile profile = Profile::fromFile(path, &error);
    if (error == ProfileError::None)
        error = checkPressProfile(profile, press->intent);
    // Any error, including a failed check of a profile that opened, leaves the press with a null
    // profile, so isCmyk() is false.
    press->profile = error == ProfileError::None ? profile : Profile();
    return error;
}

} // namespace colour
