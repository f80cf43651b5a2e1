// Everything about document files, profile insertion and text indexing.
#pragma once

#include "lib/docfiles/copied_file_list.h"
#include "lib/docfiles/ins_pro.h"
#include "lib/docfiles/oam.h"
#include "lib/docfiles/upd_index.h"
#include "lib/docfiles/upd_pro.h"
#include "lib/docfiles/version_record.h"
