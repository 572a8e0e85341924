#pragma once

// MD5 digest (RFC 1321) of length bytes at data into digest. Returns digest,
// or nullptr without computing anything when data or digest is null or the
// length is negative. A length of 0 with a valid pointer is the empty input.
unsigned char *Md5Digest(const unsigned char *data, int length, unsigned char digest[16]);
