/*
 * Translates the login reply's code; unlisted values, -3 included, mean LoginNoConnection.
 */
#include "LoginResult.h"

int MapLoginResult(int loginsuccess)
{
    switch (loginsuccess) {
    case 0: return LoginAccepted;
    case -1: return LoginRemoteRefused;
    case -2: return LoginWrongPassword;
    default: return LoginNoConnection;
    }
}
