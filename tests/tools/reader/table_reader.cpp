// Another process on an installation's receipts file, for the tests of
// imports beside the programs that use the file. Usage:
//   tools_table_reader DATA_FILE pages ESTATES
//       pages through the receipts of estates 1 .. ESTATES as the receipts
//       screen does (Get Greater or Equal on the estate, then Get Next, 38
//       receipts a page) until its standard input ends and once more, then
//       prints "pages P torn T errors E versions V last L": a page is torn
//       when its receipts come from more than one import (the cents of an
//       amount name the import), V is the set of imports seen, L the import
//       of the last page.
//   tools_table_reader DATA_FILE write
//       holds a transaction open until its standard input ends.
// Both print "ready S" when they have started: S the status of the open,
// and for write of the Begin Transaction after it, so that the transaction
// is held before the test goes on.
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "data/record_layouts.h"
#include "recman/record_manager.h"

namespace {

namespace rec = layout::receipt;

constexpr int kPageSize = 38;

char block[128];

std::int16_t Call(std::int16_t op, char* data, char* key) {
    std::uint32_t length = kRmMaxRecordLength;
    return RecordCall(op, block, data, length, key, 255, 0);
}

bool InputEnded() {
    pollfd in{0, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0;
}

// The import a receipt came from: the cents of its amount.
int VersionOf(const char* receipt) {
    std::int32_t amount = 0;
    std::memcpy(&amount, receipt + rec::kAmount, 4);
    return amount % 100;
}

void Pages(int estates) {
    char data[kRmMaxRecordLength];
    char key[256];
    long pages = 0, torn = 0, errors = 0;
    int last = -1;
    std::set<int> versions;
    // Once the input has ended, one more pass, every page of which starts
    // after the test's last import.
    for (bool last_pass = false; !last_pass;) {
        last_pass = InputEnded();
        for (int estate = 1; estate <= estates; ++estate) {
            // The smallest key of the estate: its packed code, then zeros.
            std::memset(key, 0, sizeof key);
            key[0] = static_cast<char>(128 + estate / 100);
            key[1] = static_cast<char>(128 + estate % 100);
            std::int16_t status = Call(kOpGetGreaterOrEqual, data, key);
            int in_page = 0;
            std::set<int> page_versions;
            while (status == kRmOk && std::memcmp(data, key, 2) == 0) {
                page_versions.insert(VersionOf(data));
                if (++in_page == kPageSize) {
                    ++pages;
                    torn += page_versions.size() > 1 ? 1 : 0;
                    last = *page_versions.begin();
                    versions.insert(page_versions.begin(), page_versions.end());
                    page_versions.clear();
                    in_page = 0;
                }
                // The screen writes the receipt before it reads the next.
                ::usleep(50);
                status = Call(kOpGetNext, data, key);
            }
            if (status != kRmOk && status != kRmEndOfFile) ++errors;
        }
    }
    std::string seen;
    for (int v : versions) seen += (seen.empty() ? "" : ",") + std::to_string(v);
    std::printf("pages %ld torn %ld errors %ld versions %s last %d\n", pages, torn, errors,
                seen.empty() ? "-" : seen.c_str(), last);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string action = argv[2];
    char owner[] = "LDKN";
    std::uint32_t length = 5;
    std::string path = argv[1];
    const std::int16_t status = RecordCall(kOpOpen, block, owner, length, path.data(),
                                           static_cast<std::uint8_t>(path.size()), kOpenNormal);
    char data[kRmMaxRecordLength], key[256] = {};
    const bool writes = action == "write";
    const std::int16_t begun =
        status == kRmOk && writes ? Call(kOpBeginTransaction, data, key) : status;
    std::printf("ready %d\n", writes ? begun : status);
    std::fflush(stdout);
    if (status != kRmOk) return 1;
    if (action == "pages" && argc == 4) {
        Pages(std::atoi(argv[3]));
    } else if (writes) {
        while (std::fgetc(stdin) != EOF) {
        }
        if (begun == kRmOk) Call(kOpAbortTransaction, data, key);
    }
    length = 0;
    RecordCall(kOpReset, block, owner, length, path.data(), 0, 0);
    return 0;
}
