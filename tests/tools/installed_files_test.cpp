// `ludraken-data init` run from an installation takes the program's files
// from share/ludraken beside its bin/; run from a build tree it takes those
// built into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tool_runner.h"

using namespace tool_test;
namespace fs = std::filesystem;

namespace {

TEST(InstalledFiles, InitTakesTheInstalledFilesOutsideABuildTree) {
    struct Case {
        const char* what;
        bool build_tree;  // a CMakeCache.txt beside the tool
    };
    const Case cases[] = {{"installed", false}, {"in a build tree", true}};
    const std::string built_form =
        ReadFile(std::string(LUDRAKEN_SOURCE_DIR) + "/data/FORMS/LUDRAKEN.JPN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // PREFIX/bin/ludraken-data, a copy (the tool finds its directory
        // through /proc/self/exe, which a link would lead back to the
        // build), and PREFIX/share/ludraken with files of an office's own.
        fs::create_directories(dir / "usr/bin");
        fs::copy_file(ToolPath(), dir / "usr/bin/ludraken-data");
        if (c.build_tree) WriteFile(dir / "usr/bin/CMakeCache.txt", "");
        const std::string share = dir / "usr/share/ludraken";
        fs::create_directories(share + "/FORMS");
        fs::create_directories(share + "/AJUDA/SPA");
        WriteFile(share + "/FORMS/LUDRAKEN.JPN", "the office's form\r\n");
        WriteFile(share + "/AJUDA/SPA/OFICINA.HLP", std::string(80, ' '));

        std::string out_path = dir / "out", err_path = dir / "err";
        const std::string command = "'" + (dir / "usr/bin/ludraken-data") + "' init '" +
                                    (dir / "office") + "' >'" + out_path + "' 2>'" + err_path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(err_path);
        const std::string form = ReadFile(dir / "office/FORMS/LUDRAKEN.JPN");
        if (c.build_tree) {
            EXPECT_EQ(form, built_form);
            EXPECT_FALSE(fs::exists(dir / "office/AJUDA/SPA/OFICINA.HLP"));
        } else {
            EXPECT_EQ(form, "the office's form\r\n");
            EXPECT_EQ(ReadFile(dir / "office/AJUDA/SPA/OFICINA.HLP"), std::string(80, ' '));
        }
        // Either way the installation has its data files and settings.
        EXPECT_TRUE(fs::exists(dir / "office/DADES/CobramV.dat"));
        EXPECT_FALSE(ReadFile(dir / "office/Vesk.ini").empty());
    }
}

}  // namespace
