// The application-wide dialog settings.
#include "dlgsettings.h"

CSTreeNode* GlobalDialogSettings = nullptr;
