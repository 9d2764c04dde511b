#pragma once
// How the photo tools move their scroll bars: a line step jumps to the end,
// a page step moves a hundredth of the range, the thumb is followed.

#include <QAbstractSlider>

// The new position for a slider action, or `current` for any other action.
inline int scrollTarget(int action, int current, int limit, int thumb)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return 0;
    case QAbstractSlider::SliderSingleStepAdd: return limit;
    case QAbstractSlider::SliderPageStepSub: return current - limit / 100;
    case QAbstractSlider::SliderPageStepAdd: return current + limit / 100;
    case QAbstractSlider::SliderMove: return thumb;
    default: return current;
    }
}
