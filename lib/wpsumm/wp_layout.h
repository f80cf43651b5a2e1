// The parts of the WordPerfect 5.1 and 6.0 file formats that the summary
// reader walks, as published: the 16-byte file prefix, the packet index and
// the summary packet. Integers are little-endian (layout::GetU16/GetU32).
// The reader and the test-fixture writer both use these offsets, so the
// layout is written down once.
#pragma once

#include <cstdint>

#include "qlwin/layout/coding.h"

namespace wplayout {

using layout::Field;

// ---- File prefix (every WordPerfect file) ----------------------------------
constexpr uint16_t kPrefixSize = 16;
constexpr Field kMagic{0, 1};             // 0xFF
constexpr Field kLetters{1, 3};           // "WPC"
constexpr Field kDocumentArea{4, 4};      // offset of the document text (not read)
constexpr Field kProductType{8, 1};       // 1: WordPerfect
constexpr Field kFileType{9, 1};          // 10: document
constexpr Field kMajorVersion{10, 1};     // 0: 5.x layout, 2: 6.x layout
constexpr Field kMinorVersion{11, 1};     // 1 with major 0 (5.1), 0 with major 2 (6.0)
constexpr Field kEncryptionKey{12, 2};    // not read
constexpr Field kIndexArea{14, 2};        // 6.0: offset of the index area (< 16 means 16)

constexpr uint8_t kMagicByte = 0xFF;
constexpr char kLettersText[] = "WPC";
constexpr uint8_t kProductWordPerfect = 1;
constexpr uint8_t kFileDocument = 10;
constexpr uint8_t kMajor51 = 0, kMinor51 = 1;
constexpr uint8_t kMajor60 = 2, kMinor60 = 0;

// ---- WordPerfect 5.1 packet index, from offset 16 --------------------------
// Index blocks, each a header followed directly by its records.
constexpr uint16_t k51BlockHeaderSize = 10;
constexpr Field k51BlockFlag{0, 2};       // not checked (0xFFFB as written)
constexpr Field k51BlockCount{2, 2};      // items in the block, the header included
constexpr Field k51BlockSize{4, 2};       // not read
constexpr Field k51BlockNext{6, 4};       // offset of the next block, 0 = none
constexpr uint16_t k51BlockFlagValue = 0xFFFB;

constexpr uint16_t k51RecordSize = 10;
constexpr Field k51RecordType{0, 2};      // 1: document summary; 0 ends the index
constexpr Field k51RecordLength{2, 4};
constexpr Field k51RecordOffset{6, 4};
constexpr uint16_t k51SummaryPacket = 1;

// The 5.1 summary packet is a run of zero-terminated strings: a creation
// date (skipped), the descriptive name, then subject, author, typist,
// abstract, account and keywords, each right after the terminator of the one
// before. The descriptive type starts kNameWidth bytes after the name.
constexpr uint16_t k51NameWidth = 68;

// ---- WordPerfect 6.0 packet index, at the prefix's index-area offset -------
constexpr uint16_t k60IndexHeaderSize = 14;
constexpr Field k60IndexFlags{0, 1};
constexpr Field k60IndexCount{2, 2};      // entries, the header included
constexpr uint8_t k60IndexHeaderFlags = 2;

constexpr uint16_t k60EntrySize = 14;
constexpr Field k60EntryFlags{0, 1};
constexpr Field k60EntryType{1, 1};       // 18: document summary
constexpr Field k60EntryUseCount{2, 2};
constexpr Field k60EntryHideCount{4, 2};
constexpr Field k60EntryDataSize{6, 4};
constexpr Field k60EntryDataOffset{10, 4};
constexpr uint8_t k60SummaryPacket = 18;

// The 6.0 summary packet is a run of blocks: a 6-byte header, then the
// block's data: two strings of 16-bit characters, each ended by a zero unit
// (a descriptive name, then the value).
constexpr uint16_t k60BlockHeaderSize = 6;
constexpr Field k60BlockLength{0, 2};     // the header included
constexpr Field k60BlockTag{2, 2};
constexpr Field k60BlockUnused{4, 2};

// Block tags of the summary fields.
constexpr uint16_t k60TagAbstract = 1;
constexpr uint16_t k60TagAccount = 2;
constexpr uint16_t k60TagAuthor = 5;
constexpr uint16_t k60TagName = 17;
constexpr uint16_t k60TagType = 18;
constexpr uint16_t k60TagKeywords = 26;
constexpr uint16_t k60TagSubject = 46;
constexpr uint16_t k60TagTypist = 48;

}  // namespace wplayout
