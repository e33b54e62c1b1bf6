// The records of the four data files as the program reads them and the
// ludraken-data tool writes them: sizes, field offsets, dictionary names.
// Codes are packed decimal texts (4 digits, 2 bytes), dates packed yyyymmdd
// (4 bytes), amounts 32-bit little-endian signed hundredths; texts are code
// page 850, blank-padded. Bytes of no field are blanks.
#pragma once

#include <cstddef>

namespace layout {

// The owner name the data files are created with and opened by: four
// characters, the installation's own.
constexpr char kDataOwner[] = "LDKN";

namespace owner {  // DADES\PropietV, record 324
constexpr std::size_t kSize = 324;
constexpr std::size_t kCode = 0, kCodeSize = 2;  // key 0
constexpr std::size_t kName = 2, kNameSize = 30;
}  // namespace owner

namespace estate {  // DADES\FinquesV, record 204
constexpr std::size_t kSize = 204;
constexpr std::size_t kCode = 0, kCodeSize = 2;    // key 0
constexpr std::size_t kOwner = 6, kOwnerSize = 2;  // owner code, key 0 of the owners
constexpr std::size_t kName = 8, kNameSize = 30;   // key 1, duplicates, accent-blind order
constexpr std::size_t kNameChoice = 141;           // "P": show the owner's name
}  // namespace estate

namespace unit {  // DADES\DepartaV, record 448
constexpr std::size_t kSize = 448;
constexpr std::size_t kEstate = 0, kUnit = 2, kCodeSize = 2;  // key 0: estate + unit, 4 bytes
constexpr std::size_t kKeySize = 4;
constexpr std::size_t kName = 4, kNameSize = 30;
}  // namespace unit

namespace receipt {  // DADES\CobramV, record 44
constexpr std::size_t kSize = 44;
constexpr std::size_t kEstate = 0, kUnit = 2, kCodeSize = 2;
constexpr std::size_t kDate = 4, kDateSize = 4;  // packed yyyymmdd
constexpr std::size_t kSeries = 8;               // one packed byte: 2 digits
constexpr std::size_t kKeySize = 9;              // key 0: estate, unit, date, series; duplicates
constexpr std::size_t kAmount = 13;              // int32 little-endian, hundredths
constexpr std::size_t kState = 17;               // "P" pending, "D" returned, others
}  // namespace receipt

}  // namespace layout
