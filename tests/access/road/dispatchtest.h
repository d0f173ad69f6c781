// The fixture of the dispatch and reply tests: a location whose put thread the test plays
// (its request queue is live and the test takes the requests from it), and dialogs made of
// the test templates.
#pragma once

#include "roadfakes.h"

#include "cs.h"
#include "location.h"
#include "pcfcmd.h"
#include "putreq.h"

#include <gtest/gtest.h>

#include <string>

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Takes the oldest request queued to the location's put thread; false when none.
    bool TakeRequest(LocationRequest* request, std::string* data);
    // A dialog of the template on the location, with a message-only window that counts the
    // messages it receives.
    DialogWords* MakeDialog(DialogTemplate* templ, Location* location);
    // The queue manager inquiry without a dialog, answered to RecordingCallback (or callback).
    int InquireQmgr(Location* on, uint32_t context = 0,
                    PendingCallback callback = RecordingCallback);
    // Posted messages the dialog window received.
    int DialogMessages(UINT message);

    Location* location = nullptr;
    DialogWords dialog{};
    HWND dialogWindow = nullptr;
};
