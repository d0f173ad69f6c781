// The sliding-window event counter.
#include "ratewindow.h"

#include <cstring>

namespace {

// The valid slots, never more than the window holds (the field belongs to the owner).
inline int RatexValidSlots(const RateWindow* window) {
    return window->validSlots < RATE_SLOTS ? window->validSlots : RATE_SLOTS;
}

// True when the window can give figures; then moves it to the slot of now.
bool RatexMoveToNow(RateWindow* window, int64_t now) {
    if (!window || window->startTime == 0 || window->validSlots == 0 || window->slotLength == 0)
        return false;
    // The division gives whole slots since the start: with a start of 1000, a slot length of 60
    // and a now of 1125, the slot is 2.
    int64_t slot = (now - window->startTime) / window->slotLength;
    // A slot number outside the 32-bit range leaves the window where it is, and the figures then
    // come from its last position.
    if (slot != window->currentSlot && slot <= INT32_MAX && slot >= INT32_MIN)
        RateShift(window, static_cast<int32_t>(slot));
    return true;
}

} // namespace

void RateShift(RateWindow* window, int32_t slot) {
    // Widened before subtracting, since the distance between two 32-bit slot numbers can exceed 32
    // bits.
    int64_t shift = static_cast<int64_t>(slot) - window->currentSlot;
    if (shift <= 0) return;
    if (shift < RATE_SLOTS) {
        int n = static_cast<int>(shift);
        // The ranges overlap, so this must be memmove, and it must run before the new slots are
        // cleared. A shift of 3 moves counts 0 to 16 up to 3 to 19, then zeroes 0 to 2.
        memmove(window->counts + n, window->counts, sizeof(window->counts[0]) * (RATE_SLOTS - n));
        memset(window->counts, 0, sizeof(window->counts[0]) * n);
    } else {
        memset(window->counts, 0, sizeof(window->counts));
    }
    int64_t valid = window->validSlots + shift;
    window->validSlots = static_cast<uint16_t>(valid < RATE_SLOTS ? valid : RATE_SLOTS);
    window->currentSlot = slot;
}

int32_t RateAverage(RateWindow* window, int64_t now) {
    if (!RatexMoveToNow(window, now)) return 0;
    int valid = RatexValidSlots(window);
    int64_t into = (now - window->startTime + 1) % window->slotLength;
    // Three valid slots with 30 of 60 seconds passed give 2.5, so a sum of 50 averages 20.
    float divisor = static_cast<float>(valid - 1) +
                    static_cast<float>(into) / static_cast<float>(window->slotLength);
    int64_t sum = 0;
    for (int i = 0; i < valid; i++)
        sum += window->counts[i];
    if (divisor == 0.0f) return 0;
    // Under one whole slot the sum is returned undivided; otherwise 3 events in a tenth of a slot
    // would read as 30.
    if (divisor < 1.0f) return static_cast<int32_t>(sum);
    return static_cast<int32_t>(static_cast<float>(sum) / divisor + 0.5f);
}

int32_t RatePeak(RateWindow* window, int64_t now) {
    if (!RatexMoveToNow(window, now)) return 0;
    int32_t peak = 0;
    for (int i = 0; i < RatexValidSlots(window); i++)
        if (window->counts[i] > peak) peak = window->counts[i];
    return peak;
}
