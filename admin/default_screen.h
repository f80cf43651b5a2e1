// The screen definition DEFAULT that QLAdmin create installs: all 41 print
// fields on an 80 x 24 form (two blocks of label and value, descriptions
// after coded values), custom fields 9-16, the archive fields and the home
// dataset on the additional-information screen. Its default profile is empty.
#pragma once

// Fills `screen` (989 bytes) with the DEFAULT screen definition.
void BuildDefaultScreen(unsigned char* screen);
