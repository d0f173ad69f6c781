// The object dialogs' view-mode word, kept here while the views that read it come to be built.
#include <cstdint>

uint32_t PCFViewMode = 0;
