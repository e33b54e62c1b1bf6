// A scratch installation root for the data layer tests: DADES and ddf
// directories, dictionaries, records written straight through the record
// manager, the virtual console, and hooks that let a refused open or a wait
// be watched instead of ending the program or sleeping.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/session_config.h"
#include "console/virtual_console.h"
#include "data/data_files.h"
#include "data/open_file_table.h"
#include "recman/recman_fixture.h"

namespace data_test {

using recman_test::MakeSpec;
using recman_test::Seg;

// What the hooks saw.
struct Seen {
    std::vector<std::int32_t> waits;
    std::vector<Text> screen_at_key_wait;  // every row, cp850, one after the other
    std::size_t pending_at_key_wait = 0;
    std::vector<Text> ends;
    void (*on_wait)(std::size_t count) = nullptr;  // called after each wait
};
inline Seen seen;

inline Text ScreenText() {
    Text all;
    for (std::int16_t row = 1; row <= 25; ++row) all += ScreenRowText(row);
    return all;
}

inline void RecordWait(std::int32_t ms) {
    seen.waits.push_back(ms);
    Sleep(ms);
    if (seen.on_wait) seen.on_wait(seen.waits.size());
}
inline void RecordKeyWait() {
    seen.pending_at_key_wait = PendingInputCount();
    seen.screen_at_key_wait.push_back(ScreenText());
    QueueKeys({13});
}
inline void RecordEnd(const Text& message) {
    seen.ends.push_back(message);
}

inline std::string Bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s.push_back(static_cast<char>(v));
    return s;
}

class DataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Short, so that the refusal box holds the whole path on one line.
        static int count = 0;
        root_ = std::filesystem::path("/tmp") /
                ("ld" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "DADES");
        std::filesystem::create_directories(root_ / "ddf");
        RootDir = root_.string() + "/";
        TempDir = RootDir;
        LanguageCode = "CAT";
        StartVirtualConsole();
        seen = Seen{};
        SetDataWaitHook(RecordWait);
        SetDataKeyWaitHook(RecordKeyWait);
        SetDataEndHook(RecordEnd);
    }
    void TearDown() override {
        std::int16_t status = 0;
        CloseDataFiles(status);
        SetDataWaitHook(nullptr);
        SetDataKeyWaitHook(nullptr);
        SetDataEndHook(nullptr);
        std::filesystem::remove_all(root_);
    }

  public:
    // ddf\<base>.xdf holding the Create buffer, its length in front.
    void WriteDictionary(const std::string& base, const std::string& buffer) {
        std::string bytes;
        bytes.push_back(static_cast<char>(buffer.size() & 0xFF));
        bytes.push_back(static_cast<char>(buffer.size() >> 8));
        WriteFile("ddf/" + base + ".xdf", bytes + buffer);
    }
    void WriteFile(const std::string& relative, const std::string& bytes) {
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(root_ / relative);
    }

    // Creates DADES/<name>.dat and inserts the records through an open of
    // its own, closed again afterwards.
    void MakeFile(const std::string& name, const FileSpec& spec,
                  const std::vector<std::string>& records) {
        const std::string path = (root_ / "DADES" / (name + ".dat")).string();
        ASSERT_EQ(recman_test::Create(path, FileSpecBuffer(spec)), 0);
        recman_test::Block block;
        ASSERT_EQ(recman_test::Open(block, path, kOpenNormal, spec.owner), 0);
        for (const std::string& record : records) {
            ASSERT_EQ(recman_test::Call(block, kOpInsert, 0, "", record).status, 0);
        }
        recman_test::Call(block, kOpClose, 0);
    }

    std::int16_t LockModeOf(std::int16_t file_id) {
        const std::int16_t slot = FindFileSlot(file_id);
        return slot > 0 ? static_cast<std::int16_t>(SlotAt(slot).lock_mode) : std::int16_t{-1};
    }

    std::filesystem::path root_;
};

}  // namespace data_test
