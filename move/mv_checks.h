// What a move checks and changes in a document's profile: the codes it
// checks against the destination, the /Upn title, and the fingerprint that
// tells whether a source document is still the one that was copied.
#pragma once

#include <cstdint>

#include "lib/console/stream.h"
#include "lib/profile/profile_record.h"

// Checks the profile's codes against the open dataset (the destination):
// author, creator, revisor (only when daterevised is set), security, type,
// application and the sixteen custom fields. Each failed check writes one
// line to err ("Author of document %ld (%s) not a valid user.", ...). The
// findings do not stop the move. Returns how many checks failed.
int CheckMovedCodes(const ProfileRecord& profile, Stream* err);

// A /Upn name is cut to this many characters.
constexpr std::size_t kUpnNameMax = 70;

// The /Upn title: sourceCode, ":", the source number, one blank and the old
// name, cut to 70 characters. sourceCode and the name are internal.
void UpnTitle(ProfileRecord& profile, const char* sourceCode, DocNumber sourceNumber);

// A fingerprint of a source document as read: its profile record and its
// comment (FNV-1a, 64 bits).
uint64_t DocumentFingerprint(const ProfileRecord& profile, const char* comment);
