// The codecs of the individual tables (one maker each) and the screen every
// dataset gets.
#pragma once

#include <memory>

#include "admin/table_codec.h"

// The screen definition QLAdmin create installs, and that a user loaded
// without a screen gets.
constexpr const char* kDefaultScreenCode = "DEFAULT";

std::unique_ptr<TableCodec> MakeUsersCodec();
std::unique_ptr<TableCodec> MakeGroupsCodec();
std::unique_ptr<TableCodec> MakeDocTypesCodec();
std::unique_ptr<TableCodec> MakeApplicationsCodec();
std::unique_ptr<TableCodec> MakeCustomLookupsCodec();
std::unique_ptr<TableCodec> MakeScreenAccessCodec();
std::unique_ptr<TableCodec> MakeWorkstationsCodec();
std::unique_ptr<TableCodec> MakeDatasetsCodec();
std::unique_ptr<TableCodec> MakeScreensCodec();
std::unique_ptr<TableCodec> MakeProfilesCodec();
std::unique_ptr<TableCodec> MakeVersionsCodec();
std::unique_ptr<TableCodec> MakeActivityCodec();
std::unique_ptr<TableCodec> MakeCommentsCodec();

// The profile record's columns (without the Comment, which lives outside
// the record), as the profiles table names them; screens use them for the
// default profile.
std::vector<Column> ProfileRecordColumns();
