// Generated demonstration data: owners, estates, units and receipts with
// Catalan and Spanish names, the same for the same seed.
#pragma once

#include <cstdint>
#include <string>

// Estates the demo always holds, for trying the receipts screen's edges.
constexpr int kDemoEstate38 = 1;         // exactly 38 listed receipts: one full page
constexpr int kDemoEstate39 = 2;         // 39: a second page with one receipt
constexpr int kDemoEstateMany = 3;       // more than 836 listed receipts (22 pages)
constexpr int kDemoEstateNone = 4;       // receipts, none of them listed
constexpr int kDemoEstateBetween = 5;    // listed receipts with others between them
constexpr int kDemoEstateOwnerName = 6;  // shows its owner's name

// Creates the installation at root (as init) and fills its four tables.
bool WriteDemo(const std::string& root, std::uint32_t seed, std::string& error);
