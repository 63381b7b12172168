// Remote administration: the server's stored password digest, the login
// of a client that knows the password, and the verified admin.
#pragma once

#include <cstddef>

#include "qtypes.h"

inline constexpr size_t LOGIN_DIGEST = 16;
inline constexpr size_t LOGIN_CHALLENGE = 8;

// The stored digest of the server's password.
extern UINT8 adminpassmd5[LOGIN_DIGEST];

// MD5 of a 256-byte block: the data (cut to leave room for the salt), the
// salt's characters, zero bytes.
void D_MD5PasswordPass(const UINT8 *data, size_t length, const char *salt, void *dest);

// The digest a client sends to log in as the player: the stored digest of
// the password, bound to the player's number and the challenge its node was
// given when it joined.
void D_LoginDigest(const char *password, INT32 playernum, const UINT8 *challenge, UINT8 *dest);

// Server: a fresh challenge for a joining node, written into `dest`.
void SV_NewLoginChallenge(INT32 node, UINT8 *dest);
// Client: the challenge the server gave this machine in its configuration.
void CL_SetLoginChallenge(const UINT8 *challenge);

// Server: a login digest that arrived from the player's node. It is
// checked here, at once, and never goes into the tics other machines get.
void SV_GotLogin(INT32 playernum, const UINT8 *digest);
