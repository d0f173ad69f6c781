// Middleware codes used by the access layer until the published middleware header joins
// the build; the names are the header's.
#pragma once

#include <cstdint>

constexpr int32_t JXCC_OK = 0;
constexpr int32_t JXCC_FAILED = 2;
constexpr int32_t JXRC_NONE = 0;
constexpr int32_t JXRC_ENVIRONMENT_ERROR = 2012;
constexpr int32_t JXRC_STORAGE_NOT_AVAILABLE = 2071;
constexpr int32_t JXRC_FUNCTION_NOT_SUPPORTED = 2298;
constexpr int32_t JXRCCF_CFH_TYPE_ERROR = 3001;
constexpr int32_t JXRCCF_CFH_LENGTH_ERROR = 3300;
constexpr int32_t JXRCCF_CFH_PARM_COUNT_ERROR = 3302;
constexpr int32_t JXRCCF_STRUC_LENGTH_ERROR = 3304;
constexpr int32_t JXRCCF_STRING_LENGTH_ERROR = 3305;
constexpr int32_t JXRCCF_LIST_COUNT_ERROR = 3306;
