#pragma once

// What the login step makes of the login reply's loginsuccess value (or of the
// -3 that DynamicManager::login gives without a valid reply).
enum LoginOutcome {
    LoginAccepted = 1,
    LoginNoConnection = -1,     // no connection, no valid reply, or an unknown value
    LoginRemoteRefused = -2,    // the server does not allow remote access by the assistant
    LoginWrongPassword = -3,
};

// 0 -> accepted, -1 -> remote access refused, -2 -> wrong password, else no connection.
int MapLoginResult(int loginsuccess);
