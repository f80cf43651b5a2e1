#include "admin/default_screen.h"

#include <cstring>

#include "admin/tables.h"
#include "qlwin/layout/screen.h"

namespace {

namespace ls = layout::screen;

constexpr uint8_t kMain = 1;
constexpr uint8_t kAdd = ls::kScreenAdditional;

// Columns of the two blocks: left labels, values, descriptions; right
// labels and values.
constexpr uint8_t kLeftLabel = 1, kLeftValue = 22, kLeftDesc = 32;
constexpr uint8_t kRightLabel = 42, kRightValue = 60;

struct Placement {
  int field;
  uint8_t screen, row;
  uint8_t labelCol, valueCol, descCol;  // descCol 0: no description
};

const Placement kPlacements[] = {
    // main screen
    {0, kMain, 1, kLeftLabel, kLeftValue, 0},            // document number
    {33, kMain, 1, kRightLabel, kRightValue, 0},         // version
    {7, kMain, 2, kLeftLabel, kLeftValue, 0},            // document name
    {1, kMain, 3, kLeftLabel, kLeftValue, kLeftDesc},    // author
    {3, kMain, 4, kLeftLabel, kLeftValue, kLeftDesc},    // document type
    {4, kMain, 5, kLeftLabel, kLeftValue, kLeftDesc},    // application
    {2, kMain, 6, kLeftLabel, kLeftValue, kLeftDesc},    // security
    {24, kMain, 8, kLeftLabel, kLeftValue, 0},           // date created
    {26, kMain, 8, kRightLabel, kRightValue, 0},         // date revised
    {25, kMain, 9, kLeftLabel, kLeftValue, kLeftDesc},   // creator
    {27, kMain, 10, kLeftLabel, kLeftValue, kLeftDesc},  // revised by
    {29, kMain, 11, kLeftLabel, kLeftValue, 0},          // status
    {28, kMain, 11, kRightLabel, kRightValue, 0},        // in use
    {5, kMain, 12, kLeftLabel, kLeftValue, 0},           // location
    {6, kMain, 13, kLeftLabel, kLeftValue, 0},           // file
    {38, kMain, 13, kRightLabel, kRightValue, 0},        // file size
    {39, kMain, 14, kLeftLabel, kLeftValue, 0},          // start of the comment
    {40, kMain, 20, kLeftLabel, kLeftValue, 0},          // retention due
    {34, kMain, 20, kRightLabel, kRightValue, 0},        // environment
    {32, kMain, 21, kLeftLabel, kLeftValue, 0},          // text index
    {37, kMain, 21, kRightLabel, kRightValue, 0},        // compound document
    // additional-information screen
    {30, kAdd, 6, kLeftLabel, kLeftValue, 0},            // archive date
    {31, kAdd, 6, kRightLabel, kRightValue, 0},          // archive directory
    {35, kAdd, 7, kLeftLabel, kLeftValue, 0},            // home dataset
    {36, kAdd, 7, kRightLabel, 64, 0},                   // home document number
};

void Place(unsigned char* screen, int field, uint8_t scr, uint8_t row, uint8_t label,
           uint8_t value, uint8_t desc) {
  ls::PutPosition(screen, field, ls::kLabel, {label, row, scr});
  ls::PutPosition(screen, field, ls::kValue, {value, row, scr});
  if (desc) ls::PutPosition(screen, field, ls::kDesc, {desc, row, scr});
}

}  // namespace

void BuildDefaultScreen(unsigned char* screen) {
  std::memset(screen, 0, ls::kSize);
  layout::PutText(screen, ls::kCode, kDefaultScreenCode);
  for (const Placement& p : kPlacements)
    Place(screen, p.field, p.screen, p.row, p.labelCol, p.valueCol, p.descCol);
  // Custom fields (print fields 8-23) two to a row with their descriptions:
  // 1-8 on rows 15-18 of the main screen, 9-16 on rows 1-4 of the
  // additional-information screen.
  for (int i = 0; i < 16; ++i) {
    uint8_t scr = i < 8 ? kMain : kAdd;
    uint8_t row = static_cast<uint8_t>((i < 8 ? 15 : 1) + (i % 8) / 2);
    bool right = i % 2 == 1;
    uint8_t label = right ? 42 : 1;
    Place(screen, 8 + i, scr, row, label, static_cast<uint8_t>(label + 11),
          static_cast<uint8_t>(label + 22));
  }
}
