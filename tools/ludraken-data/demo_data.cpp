/*
 * Fills a new installation with generated owners, estates, units and receipts that come out the
 * same for the same seed. WriteDemo creates the installation first, then draws every value from
 * one Random stream in a fixed order, so adding, removing or reordering a single draw changes all
 * the data after it. Builder turns each row into a record through RowToRecord and keeps the
 * records in memory. ReplaceRecords writes them only after all four tables are built, owners first
 * and receipts last. The estates named by the kDemoEstate constants get fixed shapes for trying
 * the receipts screen's edges.
 */
#include "demo_data.h"

#include <vector>

#include "csv_fields.h"
#include "csv_transfer.h"
#include "installation.h"

namespace {

// A small generator of our own, so that a seed gives the same data with
// every standard library.
struct Random {
    // The full 64-bit state of a linear congruential step. Next returns only its high 32 bits
    // (shift by 33), because the low bits of such a generator repeat with short periods.
    std::uint64_t state;
    std::uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^64, which the language defines, so the step never
        // overflows into undefined behaviour.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    // A value from 0 to n-1 taken by remainder. n must be positive, since 0 would divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

// Names in UTF-8, as a CSV would hold them.
const char* const kFirstNames[] = {
    "Jordi", "Montserrat", "Josep",    "Núria",   "Àngel",    "Mercè", "Joan",   "Roser",
    "Martí", "Laia",       "Francesc", "Teresa",  "José",     "María", "Andrés", "Inés",
    "Ramón", "Begoña",     "Jesús",    "Lucía",   "Òscar",    "Aina",  "Ferran", "Pilar",
    "Iñaki", "Concepció",  "Agustí",   "Eulàlia", "Sebastià", "Dolors"};
const char* const kSurnames[] = {"Puig",  "Vilà",     "Ferrer",    "Soler",  "Martí",  "Bosch",
                                 "Serra", "Prat",     "Font",      "Pujol",  "García", "Martínez",
                                 "López", "Sánchez",  "Pérez",     "Gómez",  "Muñoz",  "Jiménez",
                                 "Núñez", "Domènech", "Giménez",   "Casals", "Roca",   "Sala",
                                 "Riera", "Vidal",    "Castellví", "Ibáñez", "Peña",   "Ortiz"};
const char* const kStreets[] = {"C/ de l'Àngel",
                                "C/ Major",
                                "Av. Diagonal",
                                "C/ de Sant Pere",
                                "Pg. de Gràcia",
                                "C/ de la Mercè",
                                "Rambla de Catalunya",
                                "C/ d'Aragó",
                                "Pl. de l'Església",
                                "C/ Nou",
                                "Calle Mayor",
                                "Av. de la Constitución",
                                "Calle Alcalá",
                                "C/ del Camí Ral",
                                "C/ Bonaventura",
                                "Ronda de Sant Antoni",
                                "Calle Peñalver",
                                "C/ de Ponç",
                                "Pl. del Sol",
                                "C/ Jesús",
                                "Travessera de les Corts",
                                "Calle de Núñez",
                                "C/ de l'Hospital",
                                "Av. Meridiana"};

// N comes from the array's type, so a list can grow without a separate count to keep in step.
template <std::size_t N>
const char* Pick(Random& rng, const char* const (&list)[N]) {
    return list[rng.Below(static_cast<int>(N))];
}

// The first count characters of UTF-8 text, never half of one.
std::string FirstCharacters(const std::string& utf8, std::size_t count) {
    // end first steps past one lead byte, then over every continuation byte (10xxxxxx), so it
    // stops only on a character boundary. For example, "Núria" with count 2 gives "Nú", which is
    // three bytes.
    std::size_t end = 0;
    for (std::size_t n = 0; end < utf8.size() && n < count; ++n) {
        ++end;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    }
    return utf8.substr(0, end);
}

// Sixteen bytes hold the ten characters of YYYY-MM-DD and the terminator for any four-digit year.
std::string Date(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::string Amount(Random& rng) {
    // cents runs from 15000 to 134999, so amounts run from 150.00 to 1349.99.
    const int cents = 15000 + rng.Below(120000);
    char text[32];
    // Whole euros, a point, then two-digit cents: 15007 cents gives "150.07".
    std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
    return text;
}

// Collects one table's records in memory for a later ReplaceRecords. table must be non-null,
// because every Add dereferences it.
struct Builder {
    const TableDef* table;
    std::vector<std::string> records;
    bool Add(const std::vector<std::string>& fields, std::string& error) {
        std::string record, reason;
        std::size_t column = 0;
        // column is the field RowToRecord rejected. The message names the table and that column,
        // so a failing generated row points at its source.
        if (!RowToRecord(*table, fields, record, column, reason)) {
            error = std::string(table->name) + " column " + std::to_string(column) + ": " + reason;
            return false;
        }
        records.push_back(std::move(record));
        return true;
    }
};

// The states of one estate's receipts: how many are listed ("P" or "D")
// and how the others fall.
std::string State(Random& rng, int estate, int index, int& listed_left) {
    // kDemoEstateNone gives only C. kDemoEstateBetween alternates listed and unlisted receipts.
    // The three page-edge estates list until listed_left runs out. Every other estate draws at
    // random.
    switch (estate) {
        case kDemoEstateNone:
            return "C";
        // Traced: index 0 is P, 1 is C, 2 is D, 3 is X, 4 is P again, so each listed receipt is
        // followed by an unlisted one.
        case kDemoEstateBetween:
            // P, C, P, X, D ...: every listed receipt has an unlisted one after it.
            return index % 2 == 1 ? (index % 4 == 1 ? "C" : "X") : (index % 4 == 0 ? "P" : "D");
        case kDemoEstate38:
        case kDemoEstate39:
        case kDemoEstateMany:
            // listed_left counts down across all of an estate's receipts in key order. Estate
            // kDemoEstate38 has 4 units × 24 months = 96 receipts, and its first 38 are listed.
            // kDemoEstateMany has 960 receipts, and its first 900 are listed.
            if (listed_left > 0) {
                --listed_left;
                // About one listed receipt in five is D and the rest are P. This draw happens only
                // while listed_left is above zero.
                return rng.Below(5) == 0 ? "D" : "P";
            }
            return "C";
        default:
            break;
    }
    // r is 0..99, which gives roughly 8% P, 3% D, 2% A and 87% C.
    const int r = rng.Below(100);
    return r < 8 ? "P" : r < 11 ? "D" : r < 13 ? "A" : "C";
}

}  // namespace

// InitInstallation runs first, so the four data files and program files exist before any record is
// built.
bool WriteDemo(const std::string& root, std::uint32_t seed, std::string& error) {
    if (!InitInstallation(root, error)) return false;
    // The seed is XORed into a fixed constant, so each seed starts its own stream.
    Random rng{0x9E3779B97F4A7C15ULL ^ seed};
    Builder owners{FindTable("owners"), {}}, estates{FindTable("estates"), {}},
        units{FindTable("units"), {}}, receipts{FindTable("receipts"), {}};
    const int owner_count = 180, estate_count = 320;
    for (int o = 1; o <= owner_count; ++o) {
        const std::string name = std::string(Pick(rng, kSurnames)) + " " + Pick(rng, kSurnames) +
                                 ", " + Pick(rng, kFirstNames);
        // Owner names are cut to 30 characters by FirstCharacters, so no UTF-8 character is split.
        if (!owners.Add({std::to_string(o), FirstCharacters(name, 30)}, error)) return false;
    }
    for (int e = 1; e <= estate_count; ++e) {
        const std::string name =
            std::string(Pick(rng, kStreets)) + ", " + std::to_string(1 + rng.Below(180));
        // Estate kDemoEstateOwnerName always shows its owner's name. About one in ten estates
        // numbered above 10 does too. Short-circuiting means estates 1 to 10 take no draw here.
        const bool owner_name = e == kDemoEstateOwnerName || (e > 10 && rng.Below(10) == 0);
        if (!estates.Add({std::to_string(e), std::to_string(1 + rng.Below(owner_count)), name,
                          owner_name ? "P" : ""},
                         error)) {
            return false;
        }
        // 2 to 12 units, and 24 to 36 months of receipts per unit.
        int unit_count = 2 + rng.Below(11);
        int months = 24 + rng.Below(13);
        int listed_left = 0;
        // The fixed estates have already drawn unit_count and months above, so the stream stays in
        // step before these values override them.
        if (e == kDemoEstate38) {
            unit_count = 4;
            months = 24;
            listed_left = 38;
        }
        if (e == kDemoEstate39) {
            unit_count = 4;
            months = 24;
            listed_left = 39;
        }
        if (e == kDemoEstateMany) {
            unit_count = 40;
            months = 24;
            listed_left = 900;
        }
        if (e == kDemoEstateBetween) {
            unit_count = 3;
            months = 12;
        }
        // Four units per floor-like group: u = 5 gives "2r 1a".
        for (int u = 1; u <= unit_count; ++u) {
            const std::string unit_name =
                std::to_string(1 + (u - 1) / 4) + "r " + std::to_string(1 + (u - 1) % 4) + "a";
            if (!units.Add({std::to_string(e), std::to_string(u), unit_name}, error)) return false;
        }
        // Receipts in key order: unit, then issue date; one a month from
        // January 2023.
        int index = 0;
        for (int u = 1; u <= unit_count; ++u) {
            // index runs on across units for State. m = 13 gives the date 2024-02-01.
            for (int m = 0; m < months; ++m, ++index) {
                // State is drawn before Amount, and that order is part of what a seed reproduces.
                const std::string state = State(rng, e, index, listed_left);
                if (!receipts.Add(
                        {std::to_string(e), std::to_string(u), Date(2023 + m / 12, 1 + m % 12, 1),
                         std::to_string(1 + rng.Below(3)), Amount(rng), state},
                        error)) {
                    return false;
                }
            }
        }
    }
    // Tables are written only here, so a bad row above returns before any table is replaced.
    for (Builder* b : {&owners, &estates, &units, &receipts}) {
        if (!ReplaceRecords(root, *b->table, b->records, error)) return false;
    }
    return true;
}
