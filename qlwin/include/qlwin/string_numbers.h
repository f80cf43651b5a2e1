// Numbers of the product strings (QUILLON.CTX) that both the engine and the
// library read, or that several programs read. A string read in one place
// only keeps its number there.
#pragma once

// Letters and words.
constexpr int kStrYes = 3630;         // "yes"; also the In Use letter
constexpr int kStrNo = 3631;          // "no"; also the Not In Use letter
constexpr int kStrInternal = 3659;    // status letter Internal
constexpr int kStrExternal = 3660;    // status letter External
constexpr int kStrArchived = 3661;    // status letter Archived
constexpr int kStrCheckedOut = 3662;  // in-use letter Checked Out

// Type letters of the custom fields (control record) and their labels.
constexpr int kStrCustomTextLetter = 3666;
constexpr int kStrCustomDateLetter = 3667;
constexpr int kStrCustomNumberLetter = 3668;
constexpr int kStrCustomLabel0 = 9;  // the label of custom field n is string 9 + n

// Letters of the control record's SecurityMode.
constexpr int kStrSecurityNone = 3873;   // no security
constexpr int kStrSecurityGroup = 3874;  // group security
