// The confirmation question as a recording stand-in, answered by RoadFakes.confirmAnswer; in
// a file of its own, for the tests that do not link the window utilities' message boxes.
#include "roadfakes.h"

int ConfirmAction(const char* objectName, bool nameChanged, const char* action) {
    FakeRecord("ConfirmAction", nullptr,
               std::string(objectName) + "," + (nameChanged ? "1" : "0") + "," +
                   (action ? action : ""));
    return RoadFakes.confirmAnswer;
}
