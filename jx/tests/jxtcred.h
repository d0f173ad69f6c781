// Connect options carrying a user id and password (security parameters), for the tests.
#pragma once

#include <cstring>

#include "jxstruct.h"

struct JxtCredentials {
    JXCSP csp = JXCSP_DEFAULT;
    JXCNO cno = JXCNO_DEFAULT;
    JxtCredentials(const char* user, const char* password) {
        csp.AuthenticationType = JXCSP_AUTH_USER_ID_AND_PWD;
        csp.UserIdPtr = const_cast<char*>(user);
        csp.UserIdLength = JXLONG(std::strlen(user));
        csp.PasswordPtr = const_cast<char*>(password);
        csp.PasswordLength = JXLONG(std::strlen(password));
        cno.Version = JXCNO_VERSION_5;
        cno.SecurityParmsPtr = &csp;
    }
    JxtCredentials(const JxtCredentials&) = delete;
};
