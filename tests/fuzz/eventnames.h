// The event parameter names of the event fuzz targets: a few attributes with keywords, labels
// and value names, in place of the dialog tables the program reads them from.
#pragma once

#include "eventint.h"

class FuzzEventNames : public EventParmNames {
  public:
    const char* Keyword(int32_t id) const override;
    const char* Label(int32_t id) const override;
    const char* ValueName(int32_t id, int32_t value) const override;
    int32_t IdOf(const char* name) const override;
};
