// RateWindow: a 20-slot sliding-window counter of events per time slot, behind the event
// frequency and peak figures.
#pragma once

#include <cstdint>

constexpr int RATE_SLOTS = 20;

// The owner sets the slot length and the start time, and counts an event by moving the window
// to the event's time (RateShift when the slot number has changed) and adding one to count 0.
struct RateWindow {
    uint16_t slotLength;        // seconds
    uint16_t validSlots;        // 0 to 20
    int64_t startTime;          // seconds since 1970; 0: not started
    int32_t currentSlot;        // (time of the last move - start time) / slot length
    int32_t counts[RATE_SLOTS]; // count 0 is the current slot, count 1 the one before it, ...
};

// Moves the window to a later slot: older counts move up (those passing slot 19 are dropped),
// the new slots start at 0. A slot number not above the current one changes nothing.
void RateShift(RateWindow* window, int32_t slot);

// The average count per slot, rounded to an integer (0 when the window is not started, has no
// valid slot or a slot length of 0); the running slot counts by the part of it that has
// passed. Moves the window to now first.
int32_t RateAverage(RateWindow* window, int64_t now);

// The highest count of any valid slot (0 under the conditions of RateAverage). Moves the
// window to now first.
int32_t RatePeak(RateWindow* window, int64_t now);
