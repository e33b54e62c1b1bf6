// A scratch installation root for the data layer tests: DADES and ddf
// directories, dictionaries, records written straight through the record
// manager, the virtual console, and hooks that watch the waits for a key
// (answered with Enter) and the sleeps, and let a refused open be watched
// instead of ending the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/session_config.h"
#include "console/virtual_console.h"
#include "data/data_files.h"
#include "data/open_file_table.h"
#include "recman/recman_fixture.h"
#include "support/idle_hooks.h"
#include "support/scratch_dir.h"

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
    // A fresh root at every SetUp (a test may run TearDown and SetUp again).
    void SetUp() override {
        // Short, so that the refusal box holds the whole path on one line.
        scratch_.emplace("ld", "/tmp");
        root_ = scratch_->path();
        scratch_->MakeDir("DADES");
        scratch_->MakeDir("ddf");
        RootDir = scratch_->Path();
        TempDir = RootDir;
        LanguageCode = "CAT";
        StartVirtualConsole();
        seen = Seen{};
        test_support::OnSleep(RecordWait);
        test_support::OnKeyWait(RecordKeyWait);
        SetDataEndHook(RecordEnd);
    }
    void TearDown() override {
        std::int16_t status = 0;
        CloseDataFiles(status);
        SetDataEndHook(nullptr);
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
        scratch_->Write(relative, bytes);
    }
    bool Exists(const std::string& relative) const { return scratch_->Exists(relative); }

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

    std::optional<test_support::ScratchDir> scratch_;
    std::filesystem::path root_;
};

}  // namespace data_test
