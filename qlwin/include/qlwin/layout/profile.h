// Profile record: engine table 0, 573 bytes.
// Key 1 = DocNumber (unique), key 2 = CompoundNumber (duplicates, in
// DocNumber order). Text fields are NUL-terminated within their width;
// letter fields are one letter + NUL. Reserved bytes are carried unchanged.
#pragma once

#include "qlwin/layout/coding.h"

namespace layout::profile {

constexpr uint16_t kSize = 573;

//                                 offset width
constexpr Field kDocNumber        {0,    4};   // u32 document number
constexpr Field kReserved4        {4,    2};   // not interpreted
constexpr Field kAuthor           {6,    9};   // user code
constexpr Field kSecurity         {15,   66};  // security code or list of codes
constexpr Field kType             {81,   9};   // document type code
constexpr Field kApplication      {90,   9};   // application code
constexpr Field kLocation         {99,   69};  // directory of the document file
constexpr Field kFile             {168,  69};  // file name of the document
constexpr Field kName             {237,  71};  // document name (title)
constexpr Field kCustom1          {308,  11};  // custom field n at Nth(kCustom1, n - 1)
constexpr int   kCustomCount      = 16;
constexpr Field kDateCreated      {484,  4};   // PackedDate
constexpr Field kCreator          {488,  9};   // user code
constexpr Field kDateRevised      {497,  4};   // PackedDate
constexpr Field kRevisor          {501,  9};   // user code
constexpr Field kInUse            {510,  2};   // in-use letter
constexpr Field kStatus           {512,  2};   // status letter
constexpr Field kArcDate          {514,  4};   // PackedDate
constexpr Field kArcDir           {518,  13};  // archive directory
constexpr Field kIndexQueueDate   {531,  4};   // PackedDate, 0 = not queued
constexpr Field kReservedLetter   {535,  2};   // Not In Use letter when created
constexpr Field kReserved537      {537,  6};   // zero when created
constexpr Field kVersionNumber    {543,  2};   // u16 current version (1 for a new profile)
constexpr Field kEnvironment      {545,  5};   // environment name
constexpr Field kCompoundNumber   {550,  4};   // u32 compound document, 0 = none
constexpr Field kHomeDS           {554,  9};   // home dataset code
constexpr Field kHomeDocNumber    {563,  4};   // u32 number in the home dataset
constexpr Field kReserved567      {567,  4};   // zero when created
constexpr Field kCommentFlag      {571,  2};   // in-use letter of the comment

// Custom field n (1..16).
constexpr Field Custom(int n) { return Nth(kCustom1, n - 1); }

static_assert(kCommentFlag.offset + kCommentFlag.width == kSize);

}  // namespace layout::profile
