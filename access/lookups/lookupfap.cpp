// The message formatter's names and hex texts: the lookups' tables and the text helpers.
#include "lookup.h"

#include "fapparse.h"
#include "textutil.h"

void LookupInstallFapHooks() {
    FapLookups = {
        .reasons = LookupReasons,
        .parameters = LookupParameters,
        .valueName = GetValueName,
        .hexEncode = UtilHexEncode,
        .formatHexLine = UtilFormatHexLine,
    };
}
